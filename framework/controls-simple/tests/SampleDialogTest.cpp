// The sample definition of every simple control, shown through the
// registered dialog runtime (runner, dialog window, engine) offscreen; its script runs, its controls show their content, and a
// screenshot of it is saved.
#include "SimpleControlTestSupport.h"

#include <framework/dialogs/PaneronForms.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

TEST_F(SimpleControlTest, SampleDialogOfEverySimpleControl)
{
    // the registered runner, as a program makes it through the object loader
    CComPtr<IJAXDialog> runner;
    ASSERT_EQ(runner.CoCreateInstance(CLSID_MFCJAXDialog), S_OK);
    const CComBSTR file(utf8ToUtf16(std::string(KV_FENNICK_SIMPLE_SAMPLES) + "/SimpleControls.dialog"));
    ASSERT_EQ(runner->SetPath(file), S_OK);
    tagEDialogResult result = ResUnknown;
    ASSERT_EQ(runner->ShowDialog(file, VARIANT_FALSE, &result), S_OK);
    QPointer<QWidget> dialog;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Simple controls")
            dialog = top;
    ASSERT_TRUE(dialog);
    QCoreApplication::sendPostedEvents();
    for (const KvMessageBoxRequest& box : m_boxes)
        ADD_FAILURE() << "message: " << box.text;
    for (const std::string& line : errorLogLines())
        ADD_FAILURE() << "script error: " << line;

    // every kind made its window
    auto only = [&dialog]<class W>(W*) {
        const QList<W*> found = dialog->findChildren<W*>();
        EXPECT_FALSE(found.isEmpty()) << typeid(W).name();
        return found;
    };
    const QList<QListWidget*> lists = only(static_cast<QListWidget*>(nullptr));
    ASSERT_EQ(lists.size(), 1);
    // the dialog window sends OnAfterLoad once it shows; the script then selects a row
    while (lists.front()->currentRow() != 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(lists.front()->count(), 4);
    EXPECT_EQ(lists.front()->currentRow(), 1);
    const QList<QCheckBox*> checks = only(static_cast<QCheckBox*>(nullptr));
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[1]->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(only(static_cast<QRadioButton*>(nullptr)).size(), 2);
    EXPECT_EQ(only(static_cast<QProgressBar*>(nullptr)).size(), 1);
    EXPECT_EQ(only(static_cast<QSlider*>(nullptr)).size(), 1);
    EXPECT_EQ(only(static_cast<QPlainTextEdit*>(nullptr)).size(), 1);
    EXPECT_EQ(only(static_cast<QPushButton*>(nullptr)).size(), 3);
    const QList<QLineEdit*> lines = only(static_cast<QLineEdit*>(nullptr));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), "Pictures"); // the list's selection handler wrote it
    EXPECT_EQ(lines[1]->echoMode(), QLineEdit::Password);

    // the user picks another row: the script hears it
    QListWidget* kinds = lists.front();
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(3)).center());
    EXPECT_EQ(lines[0]->text(), "Videos");
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(1)).center());

    // the picture boxes show their images: not only the window's background
    const QImage shot = dialog->grab().toImage();
    int painted = 0;
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->metaObject() == &QWidget::staticMetaObject && child->parentWidget() &&
            child->parentWidget()->inherits("QFrame") && child->size() == QSize(32, 32)) {
            const QImage canvas = child->grab().toImage();
            bool drawn = false;
            for (int y = 0; y < canvas.height() && !drawn; ++y)
                for (int x = 0; x < canvas.width() && !drawn; ++x)
                    drawn = canvas.pixelColor(x, y) != dialog->palette().color(QPalette::Window);
            painted += drawn ? 1 : 0;
        }
    EXPECT_EQ(painted, 2);
    EXPECT_TRUE(shot.save(QString::fromStdString((screenshotFolder() / "simple_controls_sample.png").string())));

    QTest::keyClick(dialog, Qt::Key_Escape);
    while (dialog && dialog->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    runner->Close();
}
