// OmnivellDiagnostics: log lines, error texts and reports of a framework library.
#include "OmnivellDiagnostics.h"

#include <AtomicFile.h>
#include <FileTime.h>
#include <KnownFolders.h>
#include <MessageBoxService.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <xml/XmlDocument.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {


// The per-library state the helpers keep (one copy in each library that compiles them).
struct DiagnosticsState {
    // Guards the other fields. The mutex is not recursive, so GetLogFilePath, AppendLogLineV and
    // IsDebugMode, which each take it, must not be called while it is held.
    std::mutex lock;
    // Kept apart from logPath because an empty path is also a finished answer.
    bool isPathKnown = false;
    CString logPath;
    int debugState = -1; // -1 not yet read, 0 off, 1 on
    // 0 doubles as "no line yet", which is why the first line reports 0 elapsed.
    DWORD previousTick = 0;
    std::function<DWORD()> tickSource;
};
DiagnosticsState& s_state()
{
    // A function-local static is built on the first call, so logging works even from another
    // file's static initialiser.
    static DiagnosticsState s_diagnostics; // owned by this library
    return s_diagnostics;
}

DWORD currentTick(DiagnosticsState& state)
{
    // Runs with the state lock held, so a tick source must not log or call back into these
    // helpers.
    return state.tickSource ? state.tickSource() : GetTickCount();
}

// Cuts a report to the buffer size (keeping room for the terminator, as the
// fixed buffer did) without splitting a UTF-8 sequence.
void cutToBuffer(CString& text)
{
    std::string& bytes = text.str();
    if (bytes.size() < kReportBufferSize)
        return;
    // bytes[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // moves back to the character's lead byte. For a three-byte character at 1021 to 1023, end
    // goes 1023, 1022, 1021 and the text keeps 1021 bytes.
    std::size_t end = kReportBufferSize - 1;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.resize(end);
}

void showOrLog(const CString& text)
{
    // Both branches need the text finished: it is passed on as data through "%s", so percent signs
    // in it are not read as format directives.
    if (IsDebugMode() && KvIsUserInterfaceThread())
        KvMessageBox(text.GetString(), OmnivellDiagnosticsProfileOfLibrary().caption, MB_OK | MB_ICONERROR);
    else
        LogMessage("%s", text.GetString());
}

} // namespace

// the framework services' profile, unless the library defines its own (weak:
// the library's own definition takes its place when the library is linked)
__attribute__((weak)) const OmnivellDiagnosticsProfile& OmnivellDiagnosticsProfileOfLibrary()
{
    return kFrameworkDiagnostics;
}

CString GetLogFilePath()
{
    DiagnosticsState& state = s_state();
    std::lock_guard guard(state.lock);
    if (!state.isPathKnown) {
        std::string folder = knownFolderPath(KnownFolder::LocalAppData);
        // the local application-data folder itself is made when missing; the log folders are not
        if (!folder.empty())
            makeDataFolder(folder);
        if (!folder.empty()) {
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            state.logPath = CString(folder + "/" + OmnivellDiagnosticsProfileOfLibrary().logFile);
        }
        // Set even when no folder was found: the empty path is then kept, and AppendLogLineV drops
        // lines given that path until the state is reset.
        state.isPathKnown = true;
    }
    return state.logPath;
}

CString GetLogTimeText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The range checks protect the two name tables below from an index outside them.
    if (now == std::time_t(-1) || !::localtime_r(&now, &local) || local.tm_wday < 0 || local.tm_wday > 6 ||
        local.tm_mon < 0 || local.tm_mon > 11)
        return CString("invalid time");
    CString text;
    text.Format("%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return text;
}

void AppendLogLineV(const CString& path, const char* format, va_list arguments)
{
    if (path.IsEmpty() || !format)
        return;
    // Formatting happens before the lock is taken and uses up the argument list, so a caller must
    // not read from that list again.
    CString message;
    message.FormatV(format, arguments);
    DWORD elapsed = 0;
    {
        DiagnosticsState& state = s_state();
        std::lock_guard guard(state.lock);
        // Reading the tick and storing it under one lock keeps each difference tied to the line
        // before. From 0xFFFFFFF0 to 0x10 the result is 0x20, or 32 ms. The write comes after the
        // unlock, so two threads' lines may reach the file in the other order.
        const DWORD now = currentTick(state);
        // unsigned 32-bit difference: right across the counter's wrap as well
        if (state.previousTick != 0)
            elapsed = DWORD(now - state.previousTick);
        state.previousTick = now;
    }
    CString line;
    line.Format("[%s][%4u] ", GetLogTimeText().GetString(), unsigned(elapsed));
    line += message;
    line += "\n";
    // Opened anew for each line, so a folder made or removed while the program runs takes effect
    // at the next line. O_CREAT makes the file but no folders, and O_NOFOLLOW makes the open fail
    // when the file itself is a symbolic link.
    const int fd = ::open(path.GetString(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // no log folder: the line is dropped
    const std::string& bytes = line.str();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write continues from the bytes already done and an interrupted one is retried;
        // any other failure abandons the rest of the line.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
}

void AppendLogLine(const CString& path, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendLogLineV(path, format, arguments);
    va_end(arguments);
}

void LogMessage(const char* format, ...)
{
    const CString path = GetLogFilePath();
    va_list arguments;
    va_start(arguments, format);
    AppendLogLineV(path, format, arguments);
    va_end(arguments);
}

bool IsDebugMode()
{
    DiagnosticsState& state = s_state();
    {
        // The lock is let go before the registry is read, so two threads making the first call may
        // both read it and both store an answer.
        std::lock_guard guard(state.lock);
        if (state.debugState >= 0)
            return state.debugState == 1;
    }
    bool isOn = false;
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, OmnivellDiagnosticsProfileOfLibrary().debugKey, 0, KEY_READ, key.out()) == ERROR_SUCCESS) {
        DWORD value = 0, size = sizeof value, type = 0;
        // A missing value, another type or another size leaves the switch off, and that answer is
        // kept as well.
        if (RegQueryValueExA(key.get(), "debug", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value)
            isOn = value != 0;
    }
    std::lock_guard guard(state.lock);
    state.debugState = isOn ? 1 : 0;
    return isOn;
}

CString GetSystemErrorText(DWORD code)
{
    std::string text = win32ErrorMessage(code);
    // Without the trailing line break the text fits inside the parentheses that AppendErrorCode
    // puts round it.
    if (text.size() > 2 && text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    return text.empty() ? CString("Unknown error") : CString(text);
}

void AppendErrorCode(DWORD code, CString& buffer)
{
    const char* format = IsDebugMode() ? "\r\n\r\nError code: 0x%08x (%s)" : "; 0x%08x (%s)";
    buffer.AppendFormat(format, unsigned(code), GetSystemErrorText(code).GetString());
    // The code part is what gets cut when space runs out: a 1010-byte message leaves 13 bytes,
    // just "; 0x80070005 " in the short form.
    cutToBuffer(buffer);
}

void ReportErrorV(DWORD code, const char* format, va_list arguments)
{
    CString text;
    if (format)
        text.FormatV(format, arguments);
    cutToBuffer(text);
    if (code != 0)
        AppendErrorCode(code, text);
    showOrLog(text);
}

void ReportError(DWORD code, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportErrorV(code, format, arguments);
    va_end(arguments);
}

void ReportXmlParseError(const XmlDocument& document, const CString& url)
{
    const XmlStatus& error = document.parseError();
    if (error.code == 0)
        return; // no parse error to report
    // the reason is followed by a line break, as a parser's reason text usually ends in one
    CString reason = error.reason;
    // The empty test must come first, since the index would otherwise be -1. The line break makes
    // "Code:" start its own line.
    if (reason.IsEmpty() || reason[reason.GetLength() - 1] != '\n')
        reason += "\n";
    CString text;
    text.Format("XML parse error: %sCode: 0x%08x\nURL: %s\nLine: %d\nChar: %d\nSource: ", reason.GetString(),
                unsigned(error.code), url.GetString(), error.line, error.column);
    showOrLog(text);
}

void SetComErrorInfo(LPCOLESTR source, LPCOLESTR description)
{
    CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return;
    create->SetSource(const_cast<LPOLESTR>(source ? source : u""));
    create->SetDescription(const_cast<LPOLESTR>(description ? description : u""));
    // SetErrorInfo takes the IErrorInfo side of the object, so it is queried from the creating
    // interface once both texts are set.
    CComQIPtr<IErrorInfo> info(create.p);
    if (info)
        SetErrorInfo(0, info);
}

HRESULT ReportWin32Error(DWORD code)
{
    const CComBSTR description(GetSystemErrorText(code).str());
    SetComErrorInfo(nullptr, description.m_str);
    // Read as signed, 0x80070005 is negative and returns unchanged, and 0 returns 0. A plain code
    // 5 goes on to become 0x80070005; only the low 16 bits survive there.
    if (HRESULT(code) <= 0)
        return HRESULT(code);
    return HRESULT((code & 0xFFFFu) | 0x80070000u);
}

void _ResetDiagnosticsState(std::function<DWORD()> tickSource)
{
    DiagnosticsState& state = s_state();
    std::lock_guard guard(state.lock);
    state.isPathKnown = false;
    state.logPath.Empty();
    state.debugState = -1;
    state.previousTick = 0;
    state.tickSource = std::move(tickSource);
}

void DebugLog(const char* format, ...)
{
    if (!IsDebugMode())
        return;
    const CString path = GetLogFilePath();
    va_list arguments;
    va_start(arguments, format);
    AppendLogLineV(path, format, arguments);
    va_end(arguments);
}

void FormatErrorMessage(CString& buffer, DWORD code, const char* format, va_list arguments)
{
    // Emptied first so that a null format leaves no old text; for the same reason no argument may
    // point into buffer.
    buffer.Empty();
    if (format)
        buffer.FormatV(format, arguments);
    cutToBuffer(buffer);
    if (code != 0)
        AppendErrorCode(code, buffer);
}

void ShowOrLogError(const CString& text) { showOrLog(text); }

void SendErrorToSink(const CString& text)
{
    CComPtr<IUnknown> sink;
    if (SUCCEEDED(CoCreateInstance(kErrorReportClsid, nullptr, CLSCTX_ALL, kErrorReportIid,
                                   reinterpret_cast<void**>(&sink))) &&
        sink) {
        // the report method is the fifth after IUnknown's and IDispatch's: (0, "", text)
        using ReportFn = HRESULT (*)(IUnknown*, LONG, BSTR, BSTR);
        // The object's first word points to its method table. Slots 0 to 2 belong to IUnknown and
        // 3 to 6 to IDispatch, so index 7 is the first slot beyond them.
        void** table = *reinterpret_cast<void***>(sink.p);
        CComBSTR empty(u""), description(text.str());
        // The result is not looked at: once the object exists, neither the box nor the log line
        // below is used.
        reinterpret_cast<ReportFn>(table[7])(sink.p, 0, empty.m_str, description.m_str);
        return;
    }
    // Unlike showOrLog, this fallback does not ask for debug mode.
    if (KvIsUserInterfaceThread())
        KvMessageBox(text.GetString(), "Omnivell Engine", MB_OK | MB_ICONERROR);
    else
        LogMessage("%s", text.GetString());
}

void ReportErrorToSinkV(DWORD code, const char* format, va_list arguments)
{
    CString text;
    // Formatted once and used twice, because the argument list can be read only once.
    FormatErrorMessage(text, code, format, arguments);
    showOrLog(text);
    SendErrorToSink(text);
}

void ReportErrorToSink(DWORD code, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportErrorToSinkV(code, format, arguments);
    va_end(arguments);
}
