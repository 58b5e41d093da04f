// InstallLog: the install log's folder, made once, and its lines.
#include "InstallLog.h"

#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>

#ifndef KV_INSTALL_LOG_SOURCE
#error "KV_INSTALL_LOG_SOURCE names the module that writes the install log"
#endif

namespace install_log {

namespace {

// Appends printf-style lines to a log file whose path is looked up on demand and cached under a
// mutex. write() asks path(), which runs makeLogPath() if nothing is cached, and reset() empties
// the cache. A failed look-up is cached too, as an empty string, so it is not retried for each
// line but after the next reset().
struct CLogPath {
    std::mutex lock;
    std::optional<std::string> path; // worked out on the first line after a reset
};

CLogPath& s_logPath()
{
    static CLogPath state; // this module's one log state
    return state;
}

std::string makeLogPath()
{
    std::string folder;
    if (FAILED(GetShellFolderPath(CSIDL_COMMON_APPDATA, folder, false)) || !AppendPath(folder, "Korvane/Logs") ||
        FAILED(EnsureDirectoryExists(folder)) || !AppendPath(folder, "Install.log"))
        return std::string();
    return folder;
}

} // namespace

std::string path()
{
    CLogPath& state = s_logPath();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (!state.path)
        state.path = makeLogPath();
    return *state.path;
}

void reset()
{
    CLogPath& state = s_logPath();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.path.reset();
}

void write(const char* format, ...)
{
    const std::string file = path();
    if (file.empty())
        return;
    // Longer text is cut to 1023 bytes, since vsnprintf keeps room for the terminator.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    AppendLogLine(CString(file.c_str()), KV_INSTALL_LOG_SOURCE ": %s", text);
}

// Code 5, for example, is written as "FAILED: 0x00000005: " and the system's text.
void writeFailure(DWORD code) { write("FAILED: 0x%08x: %s", unsigned(code), GetSystemErrorText(code).GetString()); }

} // namespace install_log
