// The demo definition of the rich controls opened by the dialog runner of the
// runtime library, in a window of its own, as a program shows a dialog; its
// screenshot shows each control.
#include "RichControlTestSupport.h"

#include <kit/CXTHyperLink.h>
#include <kit/CXTOutBarCtrl.h>
#include <kit/CXTPShortcutBar.h>
#include <kit/CXTPReportControl.h>

#include <QListView>

#include <framework/dialogs/PaneronForms.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

TEST_F(RichControlTest, DemoDefinitionOpensWithEachControl)
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close(); // an open popup would take the keys meant for the dialog
    CComPtr<IJAXDialog> runner;
    ASSERT_EQ(runner.CoCreateInstance(u"Paneron.MFCJAXDialog"), S_OK);
    const std::string path = std::string(KV_FENNICK_SAMPLES) + "/RichControls.dialog";
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    QPointer<QWidget> dialog;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().startsWith("Rich dialog controls"))
            dialog = top;
    ASSERT_TRUE(dialog);
    QCoreApplication::sendPostedEvents();
    // every control of the definition made its window
    const auto combos = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 1);
    EXPECT_EQ(combos[0]->count(), 3);
    EXPECT_EQ(combos[0]->itemText(0), "Backup (/mnt/backup)"); // sorted
    EXPECT_TRUE(combos[0]->isVisible());
    EXPECT_EQ(combos[0]->currentIndex(), -1); // nothing chosen yet
    int pickers = 0;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == "Bars" && button->isVisible())
            ++pickers;
    EXPECT_EQ(pickers, 1);
    const auto hotKeys = dialog->findChildren<QLineEdit*>(); // the hot-key box is the only edit
    ASSERT_EQ(hotKeys.size(), 1);
    EXPECT_EQ(hotKeys[0]->text(), "Ctrl+F5"); // set by the dialog's OnLoad
    EXPECT_TRUE(hotKeys[0]->isVisible());
    // the list and grid windows are classes of Fennick.so: found by their Qt base and name
    const auto lists = dialog->findChildren<QListView*>(QStringLiteral("DHListView"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->model()->rowCount(), 3);
    EXPECT_TRUE(lists[0]->isVisible());
    const auto grids = dialog->findChildren<CXTPReportControl*>(QStringLiteral("DHReportControl"));
    ASSERT_EQ(grids.size(), 1);
    EXPECT_EQ(grids[0]->GetRows()->GetCount(), 2);
    EXPECT_TRUE(grids[0]->isVisible());
    const auto panels = dialog->findChildren<CXTOutBarCtrl*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->GetFolderCount(), 2);
    EXPECT_TRUE(panels[0]->isVisible());
    const auto shortcutBars = dialog->findChildren<CXTPShortcutBar*>();
    ASSERT_EQ(shortcutBars.size(), 1);
    EXPECT_TRUE(shortcutBars[0]->isVisible());
    const auto links = dialog->findChildren<CXTHyperLink*>();
    ASSERT_EQ(links.size(), 1);
    EXPECT_TRUE(links[0]->isVisible());
    const auto statusBars = dialog->findChildren<QStatusBar*>();
    ASSERT_EQ(statusBars.size(), 1);
    EXPECT_TRUE(statusBars[0]->isVisible());
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((screenshotFolder() / "rich_controls_demo.png").string())));
    // the script sees the controls: a choice retitles the dialog
    combos[0]->setFocus();
    QTest::keyClick(combos[0], Qt::Key_Down);
    EXPECT_EQ(dialog->windowTitle(), "Rich dialog controls: /mnt/backup");
    // and a new key combination
    hotKeys[0]->setFocus();
    QTest::keyClick(hotKeys[0], Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(dialog->windowTitle(), "Rich dialog controls: rescan with Alt+F9");
    QTest::keyClick(dialog, Qt::Key_Escape); // cancels: the window goes at once
    EXPECT_FALSE(dialog && dialog->isVisible());
    runner = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
