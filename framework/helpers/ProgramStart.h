// ProgramStart: starting a program or opening a document the way the shell
// service's Execute and ExecuteEx do. An executable regular file is started
// by the platform's spawnProgram (Spawn.h) with an argument vector (the
// parameter text split by the Windows rules), never through a shell; any
// other existing file or a URL is handed to the desktop (QDesktopServices).
// User-interface thread.
//
// Choices for this system:
// - The verb: none, "open", "explore" and "runas" start or open; a program is
//   never run with raised rights ("runas" starts it as the user). Other verbs
//   ("edit", "print", ...) have no meaning for the desktop here and answer
//   ERROR_NO_ASSOCIATION (1155).
// - A name without "/" is looked for in PATH, then as a file of the current
//   folder; a name with "/" is a path (relative to the current folder).
// - The working folder must exist (its error otherwise); the child gets an
//   empty signal mask and default signal actions.
#pragma once

#include "CChildProcess.h"

#include <WinTypes.h>
#include <com/Com.h>

#include <functional>
#include <memory>
#include <string>

class CActivationThreadList;

inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct KvExecuteRequest {
    std::string verb;       // empty: the default verb
    std::string file;       // program, document or URL
    std::string parameters; // Windows-style argument text
    std::string directory;  // working folder; empty: the current one
};

struct KvStartResult {
    DWORD error = 0;                        // Win32 code; 0: started or opened
    std::unique_ptr<CChildProcess> process; // null when the desktop opened it (no process id)
};

KvStartResult KvStartProgram(const KvExecuteRequest& request);

// What opens documents and URLs; QDesktopServices::openUrl unless a test sets
// another (an empty function puts the desktop back). True when it was opened.
using KvDocumentOpener = std::function<bool(const std::string& fileOrUrl)>;
void KvSetDocumentOpener(KvDocumentOpener opener);

// ExecuteEx: starts the request; with wait true (VARIANT_TRUE exactly) and a
// process, waits and puts its exit code into *exitCode; otherwise, unless
// noActivate, an activator for the process joins `activators` (none without
// a process id). *exitCode (when given) is -1 unless the wait gave a code. A
// failure to start answers ReportWin32Error of its code.
HRESULT KvExecuteEx(const KvExecuteRequest& request, VARIANT_BOOL wait, VARIANT_BOOL noActivate,
                    CActivationThreadList* activators, LONG* exitCode);
