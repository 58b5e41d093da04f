// OmnivellDiagnostics: the framework libraries' log file, debug switch, error
// texts and error reports. Built once (OmnivellShared) and linked into each
// framework library (each has its own log state), with the profile of that
// library (the framework services' one unless the library defines
// OmnivellDiagnosticsProfileOfLibrary itself); the log is written only while
// its folder exists.
//
// Choices for this system:
// - The log sub-folders are never created here: making "Omnivell/Logs" is how a
//   user turns the log on. The local application-data folder itself is made
//   (mode 0700) when missing, and the log file is created with mode 0600.
// - Each line is one write() on a descriptor opened for appending, so lines of
//   several threads or processes interleave only as whole lines.
// - Error message boxes go through the message-box service and are shown only
//   on the user-interface thread; elsewhere the report becomes a log line.
// - Our XML parser reports no URL or source line of its own: the parse-error
//   report names the file the caller loaded and an empty source text.
#pragma once

#include <CString.h>
#include <WinTypes.h>
#include <com/Com.h>

#include <cstdarg>
#include <functional>

class XmlDocument;

// The values that tie a copy of these helpers to its library: the log file
// below the local application data, the machine key of the DWORD "debug"
// flag, and the caption of the error box.
struct OmnivellDiagnosticsProfile {
    const char* logFile;
    const char* debugKey;
    const char* caption;
};
inline constexpr OmnivellDiagnosticsProfile kFrameworkDiagnostics{
    "Omnivell/Logs/Omnivell.log", "SOFTWARE\\Velmora\\Omnivell for Windows", "Omnivell"};
inline constexpr OmnivellDiagnosticsProfile kHelpersDiagnostics{"Omnivell/Logs/Korvane.log",
                                                                "SOFTWARE\\Velmora\\Korvane", "Omnivell"};
// The profile of this library: kFrameworkDiagnostics, or the library's own
// definition of this function (the helpers library: kHelpersDiagnostics).
const OmnivellDiagnosticsProfile& OmnivellDiagnosticsProfileOfLibrary();

// Size of the report buffer; longer report texts are cut.
inline constexpr std::size_t kReportBufferSize = 1024;

// "<local application data>/" + the profile's log file, worked out on first use and kept.
CString GetLogFilePath();
// The local time as "Mon Jan 12 14:03:09 2009" (English names), or "invalid time".
CString GetLogTimeText();
// Appends "[time][%4u] message\n" to the file at path, the number being the
// milliseconds since the previous line (unsigned 32-bit current - previous, 0
// for the first); the line is dropped when the file cannot be opened.
void AppendLogLine(const CString& path, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLogLineV(const CString& path, const char* format, va_list arguments);
// One line in the framework log, whatever the debug switch.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The DWORD "debug" under the profile's HKLM key is not 0; read once and kept.
bool IsDebugMode();
// The system's text for a Win32 code or HRESULT; "Unknown error" when there is none.
CString GetSystemErrorText(DWORD code);
// Appends "\r\n\r\nError code: 0x%08x (text)" (debug) or "; 0x%08x (text)" to
// the report text, keeping it within the report buffer size.
void AppendErrorCode(DWORD code, CString& buffer);
// Formats the report (cut to the buffer size), appends the code when it is not
// 0, then shows it in a message box (debug mode, user-interface thread) or logs it.
void ReportErrorV(DWORD code, const char* format, va_list arguments);
void ReportError(DWORD code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reports the parse error of a document loaded from url, like ReportError.
void ReportXmlParseError(const XmlDocument& document, const CString& url);
// Makes an error object with that source and description the thread's COM
// error information; skipped when it cannot be made.
void SetComErrorInfo(LPCOLESTR source, LPCOLESTR description);
// Sets the code's system text as COM error information and answers its
// HRESULT: the code itself when it is 0 or negative, else 0x8007xxxx.
HRESULT ReportWin32Error(DWORD code);

// One line in the log only while the debug switch is on.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The report text: the formatted message cut to the buffer size, then for a
// non-zero code the code and its text (AppendErrorCode).
void FormatErrorMessage(CString& buffer, DWORD code, const char* format, va_list arguments);
// A box with the text (debug mode, user-interface thread) or a log line.
void ShowOrLogError(const CString& text);
// The outside error-report object {A152BBB2-46F1-4DD0-AB65-D66B6E1A0CD4},
// when one is registered, receives the text; otherwise a box captioned
// "Omnivell Engine" shows it (a log line off the user-interface thread).
inline constexpr CLSID kErrorReportClsid = KvGuid("{A152BBB2-46F1-4DD0-AB65-D66B6E1A0CD4}");
inline constexpr IID kErrorReportIid = KvGuid("{808D77C2-0D4A-4A36-A604-6D7896A149A7}");
void SendErrorToSink(const CString& text);
// ReportErrorV, then SendErrorToSink with the same text. Nothing here ends the
// process: a caller that cannot go on fails with its HRESULT.
void ReportErrorToSinkV(DWORD code, const char* format, va_list arguments);
void ReportErrorToSink(DWORD code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Forgets the kept log path, debug state and previous line time, and sets the
// tick source (empty: GetTickCount); for tests of this module only.
void _ResetDiagnosticsState(std::function<DWORD()> tickSource = {});
