// ProgramStart: the platform's spawnProgram with an argument vector, or the desktop opener.
#include "ProgramStart.h"

#include "CActivationThreadList.h"
#include "CommandLine.h"

#include <Spawn.h>
#include <TextConv.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>

#include <QDesktopServices>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a request into either a child process or a document opened by the desktop, and reports
// failures as Win32 codes. KvExecuteEx calls KvStartProgram, which checks verb, file and working
// folder before it decides between spawn and openWithDesktop; the result then holds an error, a
// process, or neither when the desktop took over. KvExecuteEx uses that to wait, to start an
// activator or simply to return. The shared state is the replaceable opener in this slot, read and
// written under its mutex.
struct OpenerSlot {
    std::mutex lock;
    KvDocumentOpener opener;
};
// A function-local static is built on first use, and the language makes that first use
// thread-safe, so the slot is ready even for a caller running during static initialization.
OpenerSlot& s_opener()
{
    static OpenerSlot s_slot; // owned by this library; tests replace the opener
    return s_slot;
}

bool openWithDesktop(const std::string& target)
{
    KvDocumentOpener opener;
    {
        // The opener is copied under the lock and called after it is released. Called inside, an
        // opener that used KvSetDocumentOpener would deadlock, since std::mutex is not recursive.
        std::lock_guard guard(s_opener().lock);
        opener = s_opener().opener;
    }
    if (opener)
        return opener(target);
    // A mailto address has no "://" and needs its own test. Text that is not taken for a URL
    // becomes a file URL, so characters such as "#" or "?" in a file name stay part of the path.
    const bool isUrl = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
    const QUrl url = isUrl ? QUrl(toQString(target)) : QUrl::fromLocalFile(toQString(target));
    return QDesktopServices::openUrl(url);
}

bool isUrlText(const std::string& file)
{
    const std::size_t colon = file.find(':');
    if (colon == std::string::npos || colon == 0 || file.find('/') < colon)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = file[i];
        const bool isSchemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!isSchemeChar)
            return false;
    }
    return true;
}

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    // The regular-file test matters because folders usually carry the execute bit too and would
    // pass access alone.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The executable a bare name stands for in PATH, empty when none.
std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The "<=" lets an empty last entry count: for "/bin:" the second round starts at 5, the size,
    // and yields an empty folder, which PATH rules read as the current one.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

KvStartResult spawn(const std::string& program, const KvExecuteRequest& request)
{
    KvStartResult result;
    std::vector<std::string> args = KvSplitWindowsArguments(request.parameters);
    args.insert(args.begin(), request.file);
    KvSpawnOptions options;
    options.program = program; // argv[0] stays the name as the caller gave it
    options.workingFolder = request.directory;
    std::optional<KvChild> child = spawnProgram(args, options);
    // errno must be read before another library call can overwrite it.
    if (!child) {
        result.error = win32ErrorFromErrno(errno, program.c_str());
        return result;
    }
    result.process = std::make_unique<CChildProcess>(child->pid, openChildFd(child->pid));
    return result;
}

} // namespace

void KvSetDocumentOpener(KvDocumentOpener opener)
{
    std::lock_guard guard(s_opener().lock);
    s_opener().opener = std::move(opener);
}

KvStartResult KvStartProgram(const KvExecuteRequest& request)
{
    KvStartResult result;
    const std::string& verb = request.verb;
    // These checks come before anything is started or opened, so a refused request has no side
    // effect.
    if (!verb.empty() && verb != "open" && verb != "explore" && verb != "runas") {
        result.error = ERROR_NO_ASSOCIATION;
        return result;
    }
    if (request.file.empty()) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    // Checked here so that the caller gets the folder's own error; ERROR_DIRECTORY means the path
    // exists but is something else.
    if (!request.directory.empty()) {
        struct stat info {};
        if (::stat(request.directory.c_str(), &info) != 0) {
            result.error = win32ErrorFromErrno(errno, request.directory.c_str());
            return result;
        }
        if (!S_ISDIR(info.st_mode)) {
            result.error = ERROR_DIRECTORY;
            return result;
        }
    }
    const std::string& file = request.file;
    // PATH is searched before the URL test, so an installed program whose name contains a colon
    // wins over a scheme of the same spelling.
    if (file.find('/') == std::string::npos) {
        if (!findInPath(file).empty())
            return spawn(file, request); // posix_spawnp finds it the same way
        if (isUrlText(file)) {
            // The opener answers just true or false, so a failed opening gets this one code
            // whatever its cause.
            result.error = openWithDesktop(file) ? 0 : ERROR_NO_ASSOCIATION;
            return result;
        }
    } else if (isUrlText(file)) {
        result.error = openWithDesktop(file) ? 0 : ERROR_NO_ASSOCIATION;
        return result;
    }
    // a path (or a bare name of the current folder): run it when it is a program, else open it
    const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.error = win32ErrorFromErrno(errno, path.c_str());
        return result;
    }
    // Folders and files without the execute right fall through to the desktop.
    if (S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return spawn(path, request);
    result.error = openWithDesktop(path) ? 0 : ERROR_NO_ASSOCIATION;
    return result;
}

HRESULT KvExecuteEx(const KvExecuteRequest& request, VARIANT_BOOL wait, VARIANT_BOOL noActivate,
                    CActivationThreadList* activators, LONG* exitCode)
{
    // Set first, so that a failed start, a desktop opening or a call without waiting leaves -1.
    if (exitCode)
        *exitCode = -1;
    KvStartResult started = KvStartProgram(request);
    if (started.error != 0)
        return ReportWin32Error(started.error);
    if (!started.process)
        return S_OK; // opened by the desktop: no process to wait for or to bring forward
    if (wait == VARIANT_TRUE) {
        const std::optional<int> code = started.process->waitForExit();
        if (exitCode && code)
            *exitCode = LONG(*code);
        // S_OK tells that the program was started and waited for; a nonzero exit code is not an
        // error here, and a missing one leaves -1.
        return S_OK;
    }
    // Reached only when not waiting, while the program may still be about to show its window. Any
    // noActivate value other than VARIANT_FALSE suppresses the activator.
    if (noActivate == VARIANT_FALSE && activators) {
        DebugLog("CShellService::ExecuteEx(): [%p] hProcess: %d", static_cast<void*>(activators),
                 int(started.process->pid()));
        activators->start(std::uint32_t(started.process->pid()), 0xFFFFFFFFu);
    }
    return S_OK;
}
