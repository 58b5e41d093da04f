// InstallLog: the install log, "Korvane/Logs/Install.log" below the common
// application-data folder (made with all missing levels on first use). Every
// line is "<writer>: <text>" after the time and interval prefix of the
// framework's log lines. Compiled into each module that writes it (like the
// diagnostics helpers, each copy keeps its own state), with the writer's name
// as KV_INSTALL_LOG_SOURCE: "Orsolo.dll" for the plug-in, "kvsetup-host" for
// the host. The path is worked out once per installation (the plug-in's
// AdvancedEntry). Any thread.
#pragma once

#include <WinTypes.h>

#include <string>

namespace install_log {

// The log file's path ("" when the folder cannot be made: lines are dropped).
std::string path();
// Forgets the path, so the next line looks the folder up again (a new installation).
void reset();
// One line; the text is formatted by the code, never taken from data as a format.
void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "FAILED: 0x%08x: <system text>" for a Win32 code.
void writeFailure(DWORD code);

} // namespace install_log
