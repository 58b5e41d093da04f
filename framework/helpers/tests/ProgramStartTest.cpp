// Starting programs as ExecuteEx does: an argument vector split by the Windows
// rules, the exit code of a waited program, activators only for processes,
// documents to the desktop opener, and clear errors.
#include "FakeActivationBackend.h"
#include "HelpersTestSupport.h"

#include <framework/helpers/CActivationThreadList.h>
#include <framework/helpers/CommandLine.h>
#include <framework/helpers/ProgramStart.h>

#include <QCoreApplication>
#include <QTimer>

#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

// A file that cannot be opened gives an empty list, so a child that wrote nothing shows up as a
// failed comparison in the test.
std::vector<std::string> lines(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

} // namespace

// Empty text gives no argument at all, while a pair of quotes gives one empty argument. Quotes
// inside a word only switch blank handling on and off: ab"c d"e f becomes "abc de" and "f".
TEST(CommandLine, ArgumentsSplitByTheWindowsRules)
{
    struct Case {
        const char* text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a\\\\b \\\"x", {"a\\\\b", "\"x"}},                 // backslashes not before a quote stay
        {"\"c:\\\\dir\\\\\" next", {"c:\\\\dir\\", "next"}}, // 2n backslashes before a quote: n, quote closes
        {"x\\\\\\\"y", {"x\\\"y"}},                         // 2n+1: n and a literal quote
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},              // "" inside quotes
        {"ab\"c d\"e f", {"abc de", "f"}},
        {"; rm -rf / `x` $(y)", {";", "rm", "-rf", "/", "`x`", "$(y)"}}, // no shell meaning at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KvSplitWindowsArguments(c.text), c.want);
    }
    // The backslashes of the program path stay single because none stands directly before a quote;
    // the quotes only hold the blank in "Program Files".
    EXPECT_EQ(KvSplitWindowsCommandLine("\"C:\\Program Files\\a.exe\" -x \"y z\""),
              (std::vector<std::string>{"C:\\Program Files\\a.exe", "-x", "y z"}));
}

// Redirects both outcomes of a start: a started child reports into m_out, and whatever would go to
// the desktop is collected in m_opened.
class ProgramStart : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        m_out = m_scratch / "child.out";
        // Must be set before a program is started, as the child finds its report file through the
        // environment it inherits.
        setEnv("KV_TEST_CHILD_OUT", m_out);
        KvSetDocumentOpener([this](const std::string& target) {
            m_opened.push_back(target);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        KvSetDocumentOpener({});
        HelpersTest::TearDown();
    }

    std::string m_out;
    std::vector<std::string> m_opened;
};

TEST_F(ProgramStart, WaitedProgramGivesItsExitCodeAndItsArguments)
{
    // The blank in the folder name shows that the working folder is taken whole and not split like
    // the parameters.
    const std::string folder = m_scratch / "work dir";
    std::filesystem::create_directory(folder);
    const auto fake = std::make_shared<FakeActivationBackend>();
    CActivationThreadList activators([fake] { return fake; });
    LONG exitCode = 0;
    // The parameters split into four arguments; the child ends with the first one, 3, as its exit
    // code. $HOME;ls must arrive unchanged, which it would not if a shell took part.
    const KvExecuteRequest request{"open", KV_TEST_CHILD, "3 \"two words\" say\\\"hi $HOME;ls", folder};
    EXPECT_EQ(KvExecuteEx(request, VARIANT_TRUE, VARIANT_FALSE, &activators, &exitCode), S_OK);
    EXPECT_EQ(exitCode, 3);
    // The child's report starts with its working folder, followed by one argument per line.
    EXPECT_EQ(lines(m_out), (std::vector<std::string>{folder, "3", "two words", "say\"hi", "$HOME;ls"}));
    EXPECT_EQ(activators.runningCount(), 0u); // a waited program gets no activator
    EXPECT_EQ(fake->read(fake->searches), 0);
}

TEST_F(ProgramStart, ProgramNotWaitedForGetsOneActivatorUnlessTold)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    CActivationThreadList activators([fake] { return fake; });
    // Starts at 0, which is also the child's exit code, so the -1 expected below can only have
    // been written by the call.
    LONG exitCode = 0;
    // wait must be -1 exactly: 1 starts the program without waiting
    EXPECT_EQ(KvExecuteEx({"", KV_TEST_CHILD, "0", ""}, VARIANT_BOOL(1), VARIANT_FALSE, &activators, &exitCode), S_OK);
    EXPECT_EQ(exitCode, -1);
    // The search runs on the activator's own thread. Without this wait, joinAll below could stop
    // it before it was counted.
    fake->waitForSearches(1);
    EXPECT_EQ(KvExecuteEx({"", KV_TEST_CHILD, "0", ""}, VARIANT_FALSE, VARIANT_TRUE, &activators, nullptr), S_OK);
    activators.joinAll();
    EXPECT_EQ(fake->read(fake->searches), 1);
}

TEST_F(ProgramStart, DocumentGoesToTheDesktopWithoutAnActivator)
{
    const std::string document = m_scratch / "notes.txt";
    std::ofstream(document) << "text";
    const auto fake = std::make_shared<FakeActivationBackend>();
    CActivationThreadList activators([fake] { return fake; });
    LONG exitCode = 0;
    // A wait is asked for, but an opened document has no process, so the call returns at once and
    // the exit code is -1.
    EXPECT_EQ(KvExecuteEx({"", document, "", ""}, VARIANT_TRUE, VARIANT_FALSE, &activators, &exitCode), S_OK);
    EXPECT_EQ(KvExecuteEx({"open", "https://example.org/a?b=c", "", ""}, VARIANT_FALSE, VARIANT_FALSE, &activators,
                          nullptr),
              S_OK);
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(m_opened, (std::vector<std::string>{document, "https://example.org/a?b=c"}));
    EXPECT_EQ(activators.runningCount(), 0u);
    EXPECT_EQ(fake->read(fake->searches), 0);
}

TEST_F(ProgramStart, FailuresAnswerTheirWin32Error)
{
    struct Case {
        KvExecuteRequest request;
        DWORD error;
    };
    // The last case names a program that exists; its error comes from the missing working folder
    // alone.
    const Case cases[] = {
        {{"", (m_scratch / "missing"), "", ""}, ERROR_FILE_NOT_FOUND},
        {{"", "kv-no-such-program-anywhere", "", ""}, ERROR_FILE_NOT_FOUND},
        {{"", "", "", ""}, ERROR_FILE_NOT_FOUND},
        {{"print", KV_TEST_CHILD, "", ""}, ERROR_NO_ASSOCIATION},
        {{"", KV_TEST_CHILD, "", (m_scratch / "no folder")}, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.file + " / " + c.request.verb + " / " + c.request.directory);
        LONG exitCode = 0;
        // For example, 1155 (0x483) comes back as 0x80070483.
        EXPECT_EQ(KvExecuteEx(c.request, VARIANT_TRUE, VARIANT_TRUE, nullptr, &exitCode),
                  HRESULT_FROM_WIN32(c.error));
        EXPECT_EQ(exitCode, -1);
        CComPtr<IErrorInfo> info;
        // GetErrorInfo also clears the thread's error object, so each case has to set its own to
        // pass.
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        CComBSTR text;
        info->GetDescription(&text);
        EXPECT_FALSE(KvBstrView(text).empty());
    }
    // A failed start must not fall back to the desktop opener.
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ProgramStart, ProgramNotWaitedForIsReapedWhenItEnds)
{
    pid_t pid = 0;
    {
        KvStartResult started = KvStartProgram({"", KV_TEST_CHILD, "0", ""});
        ASSERT_EQ(started.error, 0u);
        ASSERT_TRUE(started.process);
        // Copied here because the process object is gone after this block.
        pid = started.process->pid();
    } // dropped without a wait: the reaper takes it
    // waitid answers 0 both while the child still runs (WNOHANG) and while it is an uncollected
    // zombie (WNOWAIT), so the loop ends only once the child has been collected and the call
    // fails.
    siginfo_t info{};
    // looking without collecting (WNOWAIT) until the reaper has collected it
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        std::this_thread::yield();
    EXPECT_EQ(errno, ECHILD); // no zombie left to collect
}

TEST_F(ProgramStart, WaitOnTheUserInterfaceThreadKeepsEventsFlowing)
{
    // argc and argv are declared before ownApp because QCoreApplication keeps references to them
    // and must be destroyed first.
    int argc = 1;
    char name[] = "HelpersTests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> ownApp;
    if (!QCoreApplication::instance())
        ownApp = std::make_unique<QCoreApplication>(argc, argv);
    bool isEventSeen = false;
    // A zero timer fires only from a running event loop, and the test starts none itself, so the
    // flag can only be set during the wait.
    QTimer::singleShot(0, [&isEventSeen] { isEventSeen = true; });
    LONG exitCode = 0;
    EXPECT_EQ(KvExecuteEx({"", KV_TEST_CHILD, "3", ""}, VARIANT_TRUE, VARIANT_FALSE, nullptr, &exitCode), S_OK);
    EXPECT_EQ(exitCode, 3);
    EXPECT_TRUE(isEventSeen); // the wait ran the event loop
}
