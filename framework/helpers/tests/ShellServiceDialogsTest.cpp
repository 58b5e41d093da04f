// The shell service's open and save dialogs, driven offscreen by events: the
// filters as the dialog shows them, the file object of the chosen path, the
// saved name's extension from a single-extension filter only, and cancel.
#include "HelpersTestSupport.h"

#include <framework/helpers/IFileSystemNode.h>
#include <framework/helpers/IShellService.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Runs `withDialog` on the file dialog once it is up, from inside its modal loop.
void whenTheDialogIsUp(std::function<void(QFileDialog*)> withDialog)
{
    QTimer::singleShot(0, [withDialog] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        withDialog(dialog);
    });
}

// Types a name into the dialog's file name box and presses OK, as a user does.
void typeAndAccept(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(edit);
    edit->setText(name);
    static_cast<QDialog*>(dialog)->accept();
}

std::string fullPathOf(IDispatch* file)
{
    CComQIPtr<IXFile> node(file);
    EXPECT_TRUE(node);
    CComBSTR path;
    if (node) {
        EXPECT_EQ(node->get_fullPath(&path), S_OK);
    }
    return KvBstrToUtf8(path);
}

class ShellServiceDialogs : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        ensureApplication();
        m_shell = createThroughLoader(u"Omnivell.ShellService");
        ASSERT_TRUE(m_shell);
    }
    void TearDown() override
    {
        m_shell = nullptr;
        HelpersTest::TearDown();
    }
    CComQIPtr<IShellService> m_shell;
};

} // namespace

TEST_F(ShellServiceDialogs, OpenDialogShowsTheFiltersAndAnswersAFileObject)
{
    const std::string chosen = m_scratch / "picked.txt";
    ScratchFolder::writeFile(chosen, "x");
    whenTheDialogIsUp([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick one"));
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Text (*.txt *.md)"), QStringLiteral("All (*.*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Text (*.txt *.md)"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        typeAndAccept(dialog, QStringLiteral("picked.txt"));
    });
    CComPtr<IDispatch> file;
    ASSERT_EQ(m_shell->OpenFileDlg(CComBSTR(u"Text|*.txt;*.md||All|*.*"), CComBSTR(m_scratch.path().c_str()),
                                   CComBSTR(u"Pick one"), 0, &file),
              S_OK);
    ASSERT_TRUE(file);
    EXPECT_EQ(fullPathOf(file), chosen);

    whenTheDialogIsUp([](QFileDialog* dialog) { dialog->reject(); });
    CComPtr<IDispatch> none;
    ASSERT_EQ(m_shell->OpenFileDlg(CComBSTR(u""), CComBSTR(m_scratch.path().c_str()), CComBSTR(u""), 0, &none), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(ShellServiceDialogs, SaveDialogTakesTheExtensionOfASingleExtensionFilter)
{
    struct Case {
        const char16_t* masked;
        const char* typed;
        const char* want;
    };
    const Case cases[] = {
        {u"Text|*.txt", "notes.md", "notes.txt"},
        {u"All|*.*", "notes.md", "notes.md"},
        {u"Texts|*.txt;*.md", "notes", "notes"},
        {u"", "notes", "notes.log"}, // no filter: the default extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        whenTheDialogIsUp([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            typeAndAccept(dialog, QString::fromUtf8(c.typed));
        });
        CComPtr<IDispatch> file;
        ASSERT_EQ(m_shell->SaveFileDlg(CComBSTR(u""), CComBSTR(c.masked), CComBSTR(m_scratch.path().c_str()),
                                       CComBSTR(u"Save"), 0, CComBSTR(u"log"), &file),
                  S_OK);
        ASSERT_TRUE(file);
        EXPECT_EQ(fullPathOf(file), m_scratch / c.want);
    }
}
