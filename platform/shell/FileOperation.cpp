// SHFileOperationA: delete, copy, move and rename over the tree walks and the Trash.
#include "FileOperation.h"

#include "ChangeNotify.h"
#include "FileTree.h"
#include "ShellUi.h"
#include "Trash.h"

#include <HandleTable.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <TextConv.h>
#include <Volumes.h>
#include <Win32Error.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <functional>
#include <limits>
#include <thread>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// The size test keeps the root: "/" stays "/", while "/a//" becomes "/a". Later comparisons with
// mount points and the splitting into folder and name rely on this form.
std::string withoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Two sources are asked: the kernel's mount-root attribute, and then the volume table whenever the
// kernel did not say yes. The path must come without a trailing separator, since the table's mount
// point is compared as plain text.
bool isMountPoint(const std::string& path)
{
    if (path == "/")
        return true;
    struct statx sx {};
    // The mask bit says whether the kernel reports this attribute at all. Links are not followed,
    // so a link that points to a mount point is judged as the link itself.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
    const auto volume = CVolumeTable::defaultTable()->volumeOf(path);
    return volume && volume->mountPoint == path;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // With lstat a link to a folder counts as a file, which matches how the tree walks treat it:
    // the link is removed or copied, not what it points to.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void report(const SHFILEOPSTRUCTA& op, const char* verb, const CFileTreeResult& result)
{
    if (op.fFlags & (FOF_NOERRORUI | FOF_SILENT))
        return;
    const std::string text = std::string("Could not ") + verb + " \"" + fromQString(toQString(result.failedPath)) +
                             "\": " + win32ErrorMessage(result.error);
    KvMessageBox(text.c_str(), "File operation", MB_OK | MB_ICONERROR);
}

void announceRemoved(const std::string& path, bool wasFolder)
{
    SHChangeNotify(wasFolder ? SHCNE_RMDIR : SHCNE_DELETE, SHCNF_PATHA, path.c_str(), nullptr);
}

void announceCreated(const std::string& path)
{
    // The type is read from the disk now, so this must run after the entry has been made.
    SHChangeNotify(isFolder(path) ? SHCNE_MKDIR : SHCNE_CREATE, SHCNF_PATHA, path.c_str(), nullptr);
}

// Runs the file work on a worker thread, so the user-interface thread is never
// stuck in a long delete or copy: it keeps painting and, once the work has
// taken a moment, shows a modal progress dialog whose Cancel stops the work
// between two entries. Before the dialog shows, user input waits, so nothing
// can start a second operation meanwhile. Without a GUI application, off the
// UI thread or with FOF_SILENT the work runs right here.
void runWork(const SHFILEOPSTRUCTA& op, const char* title, const std::vector<std::string>& paths,
             const std::function<void(const std::atomic<bool>&)>& work)
{
    // Cancel is set by the user-interface thread and read by the worker, hence the atomic. When
    // the work runs directly here nothing sets it.
    std::atomic<bool> cancel{false};
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !KvIsUserInterfaceThread() ||
        (op.fFlags & FOF_SILENT)) {
        work(cancel);
        return;
    }
    // isDone tells the two ends of the loop apart: the timer shows no dialog for finished work,
    // and the second wait below does not start when the worker has already ended.
    std::atomic<bool> isDone{false};
    QEventLoop loop;
    QProgressDialog dialog(toQString(paths.size() == 1 ? paths.front() : std::to_string(paths.size()) + " items"),
                           QStringLiteral("Cancel"), 0, 0, op.hwnd ? CHandleTable::instance().window(op.hwnd) : nullptr);
    dialog.setWindowTitle(QString::fromUtf8(title));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(std::numeric_limits<int>::max()); // we show it ourselves
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.hide(); // shown only when the work takes a while
    // Cancel only raises the flag. The loop keeps running until the worker has noticed it and
    // returned.
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel = true; });
    std::thread worker([&] {
        try {
            work(cancel);
        } catch (...) {
            // a failure is in the result the work fills; nothing may leave the thread
        }
        // The flag is set before the exit is queued. If this thread sees it still false and enters
        // the loop, the queued call arrives afterwards and ends that loop; in the other order a
        // wake-up could be lost.
        isDone = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.exit(0); }, Qt::QueuedConnection);
    });
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        if (!isDone) {
            dialog.show();
            loop.exit(1);
        }
    });
    // Work that ends within 400 ms leaves the first loop with 0 and no dialog appears. Otherwise
    // the timer shows the dialog and leaves with 1, and a second loop that accepts input takes
    // over.
    later.start(400);
    if (loop.exec(QEventLoop::ExcludeUserInputEvents) == 1)
        while (!isDone)
            loop.exec(); // the modal dialog takes the input now: its Cancel works
    // The worker uses loop, cancel and the caller's result by reference, so it must have ended
    // before any of them goes out of scope. After the join the caller can read the result without
    // a lock.
    worker.join();
}

int finish(SHFILEOPSTRUCTA& op, const char* verb, const CFileTreeResult& result)
{
    if (!result.isOk())
        report(op, verb, result);
    return int(result.error);
}

// Asks if needed, runs the work and then compares the disk with the list to decide what to
// announce. The announcements run on the calling thread, after the worker has ended.
int deleteItems(SHFILEOPSTRUCTA& op, const std::vector<std::string>& paths)
{
    const bool isUndoable = (op.fFlags & FOF_ALLOWUNDO) != 0;
    if (!isUndoable && !(op.fFlags & FOF_NOCONFIRMATION) && !KvConfirmPermanentDelete(paths, op.hwnd)) {
        op.fAnyOperationsAborted = TRUE;
        return int(ERROR_CANCELLED);
    }
    // The type is noted before the work, because an entry that is gone can no longer be asked
    // whether it was a folder.
    std::vector<bool> wasFolder;
    for (const std::string& path : paths)
        wasFolder.push_back(isFolder(path));
    CFileTreeResult result;
    runWork(op, isUndoable ? "Moving to the Trash" : "Deleting", paths, [&](const std::atomic<bool>& cancel) {
        for (const std::string& path : paths) {
            const CFileTreeResult one = isUndoable ? KvMoveToTrash(path) : KvRemoveTree(path, &cancel);
            if (!one.isOk())
                result.fail(one.error, one.failedPath);
            // KvMoveToTrash gets no cancel flag, so for the Trash this test between two paths is
            // where Cancel takes effect. KvRemoveTree also looks at the flag inside a tree.
            if (cancel)
                break;
        }
    });
    // What is announced follows from the disk and not from the result, so entries removed before a
    // failure or a Cancel are still reported. A folder that is still there may have lost some of
    // its content and gets an update instead.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::lstat(paths[i].c_str(), &st) != 0)
            announceRemoved(paths[i], wasFolder[i]);
        else if (wasFolder[i])
            SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, paths[i].c_str(), nullptr); // partly emptied
    }
    if (result.error == ERROR_CANCELLED) {
        op.fAnyOperationsAborted = TRUE;
        return int(ERROR_CANCELLED);
    }
    return finish(op, "delete", result);
}

// First plans one step per source on the calling thread, then runs the steps on the worker, then
// announces what the disk shows. A failed source does not stop the ones after it.
int copyOrMove(SHFILEOPSTRUCTA& op, const std::vector<std::string>& paths, const std::vector<std::string>& targets)
{
    const bool isMove = op.wFunc == FO_MOVE;
    if (targets.empty())
        return int(ERROR_INVALID_PARAMETER);
    struct CStep {
        std::string source, folder, name;
        bool wasFolder;
    };
    std::vector<CStep> steps;
    CFileTreeResult result;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& source = paths[i];
        std::string folder, name;
        // With one target per source the target is the full new path: "/x/new.txt" gives folder
        // "/x" and name "new.txt". Otherwise the target is the folder and the source keeps its
        // name.
        if ((op.fFlags & FOF_MULTIDESTFILES) && i < targets.size()) {
            const std::string target = withoutTrailingSeparator(targets[i]);
            folder = PathRules::containingFolder(target);
            name = PathRules::lastComponent(target);
        } else {
            folder = withoutTrailingSeparator(targets.front());
            name = PathRules::lastComponent(source);
        }
        // A refused mount point gets no step, but the failure stays in result, so the other
        // sources are still moved and the call ends with an error.
        if (isMove && isMountPoint(source)) {
            result.fail(ERROR_ACCESS_DENIED, source);
            continue;
        }
        if (op.fFlags & FOF_RENAMEONCOLLISION)
            name = KvUniqueNameIn(folder, name);
        steps.push_back({source, folder, name, isFolder(source)});
    }
    runWork(op, isMove ? "Moving" : "Copying", paths, [&](const std::atomic<bool>& cancel) {
        for (const CStep& step : steps) {
            const CFileTreeResult one = isMove ? KvMoveTree(step.source, step.folder, step.name, &cancel)
                                               : KvCopyTree(step.source, step.folder, step.name, &cancel);
            if (!one.isOk())
                result.fail(one.error, one.failedPath);
            if (cancel)
                break;
        }
    });
    for (const CStep& step : steps) {
        const std::string target = PathRules::joinPath(step.folder, step.name);
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0)
            announceCreated(target);
        // After a move that broke off while deleting the source, both ends can exist; the source
        // is then not announced as removed.
        if (isMove && ::lstat(step.source.c_str(), &st) != 0)
            announceRemoved(step.source, step.wasFolder);
    }
    if (result.error == ERROR_CANCELLED) {
        op.fAnyOperationsAborted = TRUE;
        return int(ERROR_CANCELLED);
    }
    return finish(op, isMove ? "move" : "copy", result);
}

// Source and target are full paths, so a rename may also change the folder, but only within one
// volume: there is no fall-back to copying here.
int renameItem(SHFILEOPSTRUCTA& op, const std::string& from, const std::string& toIn)
{
    CFileTreeResult result;
    const std::string to = withoutTrailingSeparator(toIn);
    if (isMountPoint(from)) {
        result.fail(ERROR_ACCESS_DENIED, from);
        return finish(op, "rename", result);
    }
    const bool wasFolder = isFolder(from);
    // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so a file
    // that appears at the last moment is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        result.fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : win32ErrorFromErrno(errno, from.c_str()), from);
        return finish(op, "rename", result);
    }
    SHChangeNotify(wasFolder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, SHCNF_PATHA, from.c_str(), to.c_str());
    return 0;
}
} // namespace

std::string KvPathList(const std::vector<std::string>& paths)
{
    // The paths "/a" and "/b" give "/a", NUL, "/b", NUL, NUL. No paths give a single NUL, which
    // KvPathsOfList reads back as an empty list.
    std::string list;
    for (const std::string& p : paths) {
        list += p;
        list += '\0';
    }
    list += '\0';
    return list;
}

std::vector<std::string> KvPathsOfList(LPCSTR list)
{
    std::vector<std::string> paths;
    if (!list)
        return paths;
    // An empty string marks the end of the list, so a result never holds an empty path. The list
    // must end in two NULs, or the loop reads past its buffer.
    while (*list) {
        const std::size_t n = std::strlen(list);
        paths.emplace_back(list, n);
        list += n + 1;
    }
    return paths;
}

int SHFileOperationA(SHFILEOPSTRUCTA* operation)
{
    if (!operation)
        return int(ERROR_INVALID_PARAMETER);
    SHFILEOPSTRUCTA& op = *operation;
    op.fAnyOperationsAborted = FALSE;
    try {
        std::vector<std::string> paths;
        // All paths are checked before any work starts, so one relative path refuses the whole
        // call with nothing changed.
        for (std::string& p : KvPathsOfList(op.pFrom)) {
            if (p.empty() || p.front() != '/')
                return int(ERROR_INVALID_PARAMETER);
            paths.push_back(withoutTrailingSeparator(std::move(p)));
        }
        if (paths.empty())
            return int(ERROR_INVALID_PARAMETER);
        switch (op.wFunc) {
        case FO_DELETE:
            // All paths are looked at before the first deletion, unlike in copyOrMove, where a
            // refused mount point only drops out of the list.
            for (const std::string& p : paths)
                if (isMountPoint(p)) {
                    CFileTreeResult refused;
                    refused.fail(ERROR_ACCESS_DENIED, p);
                    return finish(op, "delete", refused); // nothing is deleted
                }
            return deleteItems(op, paths);
        case FO_COPY:
        case FO_MOVE:
            return copyOrMove(op, paths, KvPathsOfList(op.pTo));
        case FO_RENAME: {
            const auto targets = KvPathsOfList(op.pTo);
            if (paths.size() != 1 || targets.size() != 1)
                return int(ERROR_INVALID_PARAMETER);
            return renameItem(op, paths.front(), targets.front());
        }
        default:
            return int(ERROR_INVALID_PARAMETER);
        }
    } catch (...) {
        return int(ERROR_NOT_ENOUGH_MEMORY);
    }
}
