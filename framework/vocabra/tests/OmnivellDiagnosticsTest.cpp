// The framework diagnostics as a framework library compiles them: log line
// format, the log folder as the switch, debug mode boxes, error texts.
#include <framework/testing/KvFrameworkTestEnv.h>
#include <shared/OmnivellDiagnostics.h>

#include <MessageBoxService.h>
#include <xml/XmlDocument.h>

#include <regex>
#include <thread>

namespace {

// Matches the prefix of a log line. Groups 1 and 2 are the weekday and the month, and group 3 is
// the milliseconds, padded with blanks to four places but free to grow longer. A test that appends
// a group gets it as number 4, so a new group in here would shift the indexes.
const char* const kLinePattern =
    R"(\[(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] )"
    R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\]\[([ 0-9]{4}|[0-9]{5,})\] )";

// Writes the debug switch to the registry only. A library that has already read it keeps its
// answer until _ResetDiagnosticsState is called.
void setDebug(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Omnivell for Windows", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              0);
    EXPECT_EQ(RegSetValueExA(key, "debug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), 0);
    RegCloseKey(key);
}

} // namespace

// Puts a settable clock and a recording message box handler under the diagnostics, so that tests
// control the time and no box waits for a user.
class OmnivellDiagnostics : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        // The clock reads m_tick at each call, so a test lets time pass by adding to it.
        _ResetDiagnosticsState([this] { return m_tick; });
        m_previousHandler = KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
            m_boxes.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The recording handler captured this fixture, so the previous one has to be back before
        // the fixture is destroyed.
        KvSetMessageBoxHandler(m_previousHandler);
        _ResetDiagnosticsState();
        KvFrameworkTest::TearDown();
    }
    std::string logFolder() { return dataFolder() + "/Omnivell/Logs"; }
    std::string logText() { return ScratchFolder::readFile(logFolder() + "/Omnivell.log"); }

    DWORD m_tick = 1000;
    std::vector<KvMessageBoxRequest> m_boxes;
    KvMessageBoxHandler m_previousHandler;
};

TEST_F(OmnivellDiagnostics, LogLinesCarryTimeAndMillisecondsSinceThePreviousLine)
{
    EXPECT_EQ(GetLogFilePath(), CString(dataFolder() + "/Omnivell/Logs/Omnivell.log"));
    std::filesystem::create_directories(logFolder());
    LogMessage("first %d", 1);
    m_tick += 1500;
    LogMessage("second %s", "line");
    m_tick += 12345;
    LogMessage("third");

    const std::string text = logText();
    const std::regex line(std::string("^") + kLinePattern + "(.*)$");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each round takes one line and moves start behind its line break. If text followed the last
    // break, start would end up short of the full size.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()); // every line ends with a line break
    ASSERT_EQ(lines.size(), 3u);
    // The first line has no predecessor and shows 0. The others show the ticks added before them;
    // 12345 needs five places and widens the field.
    const char* const wanted[][2] = {{"   0", "first 1"}, {"1500", "second line"}, {"12345", "third"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, line));
        EXPECT_EQ(match[3].str(), wanted[i][0]);
        EXPECT_EQ(match[4].str(), wanted[i][1]);
    }
    EXPECT_EQ(ScratchFolder::modeOf(logFolder() + "/Omnivell.log"), mode_t(0600));
}

// A missing log folder means that logging is off. Neither call may create the folder, and outside
// debug mode the error report shows no box either.
TEST_F(OmnivellDiagnostics, NoLogFolderNoLog)
{
    LogMessage("dropped");
    ReportError(5, "also dropped");
    EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/Omnivell"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OmnivellDiagnostics, ErrorReportsAreLogLinesOutsideDebugMode)
{
    std::filesystem::create_directories(logFolder());
    ASSERT_FALSE(IsDebugMode());
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    ReportError(DWORD(notFound), "Failed to load XML document: %s", "/x/T.vocabra");
    const std::string text = logText();
    const std::string tail = "Failed to load XML document: /x/T.vocabra; 0x80070002 (" +
                             std::string(GetSystemErrorText(DWORD(notFound)).GetString()) + ")\n";
    ASSERT_GE(text.size(), tail.size());
    // Only the end is compared, since the prefix in front holds the current time.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_TRUE(m_boxes.empty());

    // the report buffer: longer texts are cut
    const std::string longText(3000, 'x');
    ReportError(0, "%s", longText.c_str());
    const std::string after = logText();
    // Searching back from size() - 2 steps over the final line break and finds the one before it;
    // the last line starts right behind that.
    const std::size_t lastLine = after.rfind('\n', after.size() - 2) + 1;
    const std::string message = after.substr(after.find("] ", lastLine) + 2);
    // The buffer also holds the terminating null, so one character less than its size remains of
    // the 3000. An error code of 0 adds no code or error text behind the message.
    EXPECT_EQ(message, std::string(kReportBufferSize - 1, 'x') + "\n");
}

TEST_F(OmnivellDiagnostics, DebugModeShowsBoxesOnTheUserInterfaceThreadOnly)
{
    std::filesystem::create_directories(logFolder());
    setDebug(1);
    ASSERT_TRUE(IsDebugMode());
    ReportError(DWORD(E_ACCESSDENIED), "Cannot read %s", "T.vocabra");
    ASSERT_EQ(m_boxes.size(), 1u);
    // A box sets the code off with a blank line, where the log uses "; ". E_ACCESSDENIED is
    // 0x80070005, which carries Win32 error 5 and so has the same text.
    const std::string wanted =
        "Cannot read T.vocabra\r\n\r\nError code: 0x80070005 (" + std::string(GetSystemErrorText(5).GetString()) + ")";
    EXPECT_EQ(m_boxes[0].text, wanted);
    EXPECT_EQ(m_boxes[0].caption, "Omnivell");
    EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONERROR);
    // The box takes the place of the log line; the report is not given twice.
    EXPECT_EQ(logText(), "");

    // On another thread debug mode shows no box, and the report goes to the log instead.
    std::thread worker([] { ReportError(0, "from a worker"); });
    worker.join();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(logText().find("] from a worker\n"), std::string::npos);

    // the switch is read once per library
    setDebug(0);
    EXPECT_TRUE(IsDebugMode());
    _ResetDiagnosticsState();
    EXPECT_FALSE(IsDebugMode());
}

TEST_F(OmnivellDiagnostics, DebugSwitchValues)
{
    // With write false the registry key is missing altogether, not just its value.
    struct Case {
        bool write;
        DWORD type;
        std::string data;
        bool want;
    };
    const DWORD one = 1, zero = 0;
    const Case cases[] = {
        {false, 0, "", false},
        {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&one), 4), true},
        {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&zero), 4), false},
        {true, REG_SZ, std::string("1\0", 2), false}, // not a DWORD: off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Removes what the previous case wrote, so that each one starts without a key.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Omnivell for Windows");
        if (c.write) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Omnivell for Windows", 0, nullptr, 0,
                                      KEY_WRITE, nullptr, &key, nullptr),
                      0);
            RegSetValueExA(key, "debug", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size()));
            RegCloseKey(key);
        }
        // The switch is read once and kept, so without a reset each case would see the answer of
        // the first.
        _ResetDiagnosticsState();
        EXPECT_EQ(IsDebugMode(), c.want);
    }
}

TEST_F(OmnivellDiagnostics, Win32ErrorsBecomeHresultsWithErrorInformation)
{
    EXPECT_EQ(ReportWin32Error(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    CComPtr<IErrorInfo> info;
    // ReportWin32Error also leaves an error object for the calling thread; GetErrorInfo hands it
    // over and clears it there.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR description;
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_EQ(description.utf8(), std::string(GetSystemErrorText(5).GetString()));
    EXPECT_FALSE(description.utf8().empty());

    EXPECT_EQ(ReportWin32Error(0), 0);
    EXPECT_EQ(ReportWin32Error(DWORD(E_FAIL)), E_FAIL); // already an HRESULT
    // Only the low 16 bits fit into the code: 0x12345 keeps 0x2345, and 0x8007 goes in front.
    EXPECT_EQ(ReportWin32Error(0x12345), HRESULT(0x80072345u));
    EXPECT_EQ(GetSystemErrorText(0x7FFFEEEE), CString("Unknown error"));
}

TEST_F(OmnivellDiagnostics, XmlParseErrorReport)
{
    std::filesystem::create_directories(logFolder());
    XmlDocument document;
    ASSERT_FALSE(document.loadXML("<vocabra>\n<key name='a'>x</vocabra>"));
    // The document was parsed from a string, so the URL in the report can only come from this
    // argument.
    ReportXmlParseError(document, "/x/T.vocabra");
    const std::string text = logText();
    // regex_match has to cover the whole log, so it must hold just one report, with a single
    // prefix before its several lines. The mismatched end tag stands on the second line of the
    // text, hence "Line: 2".
    const std::regex report(std::string("^") + kLinePattern +
                            "XML parse error: [^\\n]+\\nCode: 0x[0-9a-f]{8}\\nURL: /x/T.vocabra\\nLine: 2\\n"
                            "Char: [0-9]+\\nSource: \\n$");
    EXPECT_TRUE(std::regex_match(text, report)) << text;
}
