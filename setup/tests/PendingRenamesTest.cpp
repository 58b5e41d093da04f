// The install-folder page (7) through the host: the folder is refused while a
// pending file operation in the machine hive names a path inside it (both
// path forms, empty strings stepped over, whole components only), allowed
// when the value cannot be read; a refusal shows the warning with its named
// placeholders filled and keeps the page.
#include "SetupTestSupport.h"

#include <QLineEdit>

namespace {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

class PendingRenamesTest : public SetupTest {
protected:
    // Page 7's OK with the folder typed in; the plug-in's answer.
    int okWithFolder(const std::string& folder)
    {
        QWidget* page = showPage(7);
        auto* edit = qobject_cast<QLineEdit*>(pageControl(page, 10));
        edit->setText(QString::fromStdString(folder));
        edit->setCursorPosition(0);
        return m_host->onMessage(windowHandleOf(page), WM_COMMAND, 1, 0, 7);
    }
};

} // namespace

TEST_F(PendingRenamesTest, FolderRefusedOnlyWhilePendingPathsLieInside)
{
    using namespace std::string_literals;
    struct Case {
        std::string value; // the REG_MULTI_SZ bytes
        std::string folder;
        bool isRefused;
    };
    const Case cases[] = {
        {"\\??\\/opt/korvane/x.so\0\0\0"s, "/opt/korvane/", true},             // the Windows form, a delete
        {"/tmp/a\0!\\??\\/opt/korvane/sub/y.so\0\0"s, "/opt/korvane", true}, // a replacing destination
        {"/tmp/b\0!/opt/korvane\0\0"s, "/opt/korvane", true},                 // the folder itself
        {"/opt/korvaneOld/y.so\0\0\0"s, "/opt/korvane", false},               // whole components only
        {"/opt/Korvane/y.so\0\0\0"s, "/opt/korvane", false},                  // byte-exact
        {"\0\0\0\0/opt/korvane/late\0\0"s, "/opt/korvane", true},            // empty strings stepped over
        {"/other/a\0/other/b\0\0"s, "/opt/korvane", false},
        {"\0"s, "/opt/korvane", false},
    };
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + " | " + c.folder);
        setMachineString(kSessionManager, "PendingFileRenameOperations", c.value, REG_MULTI_SZ);
        m_boxes.clear();
        EXPECT_EQ(okWithFolder(c.folder), c.isRefused ? 1 : 0);
        EXPECT_EQ(m_boxes.size(), c.isRefused ? 1u : 0u);
    }
}

TEST_F(PendingRenamesTest, UnreadableValueAllowsTheFolder)
{
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    // no key, then no value: allowed
    EXPECT_EQ(okWithFolder("/opt/korvane"), 0);
    setMachineString(kSessionManager, "Other", "x");
    EXPECT_EQ(okWithFolder("/opt/korvane"), 0);
    // a hive file that cannot be read at all
    setMachineString(kSessionManager, "PendingFileRenameOperations", std::string("/opt/korvane/x\0\0", 16), REG_MULTI_SZ);
    EXPECT_EQ(okWithFolder("/opt/korvane"), 1);
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch / "Registry"))
        if (entry.path().filename().string().find("LOCAL_MACHINE") != std::string::npos)
            ScratchFolder::writeFile(entry.path(), "<not a hive");
    EXPECT_EQ(okWithFolder("/opt/korvane"), 0);
    EXPECT_NE(installLog().find("FAILED: 0x"), std::string::npos);
}

TEST_F(PendingRenamesTest, RefusalShowsTheFilledWarningAndKeepsThePage)
{
    host({{"<DlgAppName>", "Korvane %s%n"},
          {"<installation_problem>", "Problem"},
          {"<installation_problem_text>", "{app} cannot go into\n{folder}\n%d {unknown}"}});
    ASSERT_EQ(m_host->advancedEntry(), 1);
    setMachineString(kSessionManager, "PendingFileRenameOperations", std::string("/opt/kv/a\0\0", 11), REG_MULTI_SZ);
    wizard().showPageAt(2); // 1, 23, then 7
    ASSERT_EQ(wizard().currentPage()->number(), 7);
    auto* edit = qobject_cast<QLineEdit*>(pageControl(wizard().currentPage(), 10));
    edit->setText(QStringLiteral("/opt/kv/"));
    edit->setCursorPosition(0);
    EXPECT_FALSE(wizard().next());
    EXPECT_EQ(wizard().currentPage()->number(), 7);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Problem");
    EXPECT_EQ(m_boxes[0].text, "Korvane %s%n cannot go into\n/opt/kv/\n%d {unknown}");
    EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(edit->cursorPosition(), int(edit->text().size()));
    // another folder goes on
    edit->setText(QStringLiteral("/opt/other"));
    EXPECT_TRUE(wizard().next());
    EXPECT_EQ(wizard().currentPage()->number(), 15);
}

TEST_F(PendingRenamesTest, PageWithoutTheFolderBoxIsLeftAlone)
{
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    setMachineString(kSessionManager, "PendingFileRenameOperations", std::string("/opt/korvane/x\0\0", 16), REG_MULTI_SZ);
    QWidget* other = showPage(15); // no control 10 there
    EXPECT_EQ(m_host->onMessage(windowHandleOf(other), WM_COMMAND, 1, 0, 7), 0);
    EXPECT_TRUE(m_boxes.empty());
}
