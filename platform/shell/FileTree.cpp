// Removing, copying and moving trees with openat/unlinkat: no link followed, no
// volume crossed, one descriptor per walk for removal, paths of any length.
#include "FileTree.h"

#include "ItemIdList.h"

#include <PathRules.h>
#include <Win32Error.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
DWORD win32(int err, const std::string& path) { return win32ErrorFromErrno(err, path.c_str()); }

// O_NOFOLLOW makes the open fail when the name is a link, even one that points to a folder. The
// walks below rely on this to stay inside their tree.
int openFolderAt(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Every name of an open folder, read to its end before anything is changed in it.
bool readNames(int fd, std::vector<std::string>& names, int& err)
{
    // fdopendir takes over the descriptor it is given and closedir closes it. Opening "." gives
    // the listing a descriptor of its own, so the caller's fd stays open and its read position is
    // not moved.
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) {
        err = errno;
        return false;
    }
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        err = errno;
        ::close(copy);
        return false;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call so that an older error is not taken for a failed listing.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    err = errno;
    ::closedir(dir);
    return err == 0;
}

// A folder where another volume is mounted: the mount-root attribute where the
// kernel has it, else a device other than its parent's.
bool isMountRoot(int dirFd, const char* name, dev_t parentDevice, const struct stat& st)
{
    struct statx sx {};
    // The attribute also finds a bind mount of the same file system, where both device numbers are
    // equal and the comparison below would see nothing. The mask bit says whether the kernel
    // filled it in.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return st.st_dev != parentDevice;
}

// "/a/b//" gives parent "/a" and name "b". A relative path and "/" give false, because the walks
// need an open parent folder and a name in it to work on.
bool splitPath(const std::string& path, std::string& parent, std::string& name)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty() || p.front() != '/' || p == "/")
        return false;
    parent = PathRules::containingFolder(p);
    name = PathRules::lastComponent(p);
    return KvIsSingleNameComponent(name);
}

// One folder on the way down in KvRemoveTree. Device and inode identify it, so the walk can check
// that ".." really leads back to it; pending holds the names still to be handled, taken from the
// end.
struct CLevel {
    dev_t device;
    ino_t inode;
    std::string name;
    std::vector<std::string> pending;
};

// --- copying -------------------------------------------------------------------

bool copyFileData(int in, int out, int& err)
{
    while (true) {
        // With null offsets the call moves the positions of both files. The buffer loop can
        // therefore take over after a partial kernel copy and go on at the byte where it stopped.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            err = errno;
            return false;
        }
        break; // the file systems cannot do it in the kernel: copy through a buffer
    }
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        // write may take less than it was given. If 40000 of 65536 bytes are written, the next
        // round sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                return false;
            }
            done += w;
        }
    }
}

bool isCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat sees a link whose target is missing as an existing entry, which is right here: the
    // name is taken.
    return ::lstat(path.c_str(), &st) == 0;
}

// Copies one entry and, for a folder, calls itself for what is inside. Failures go into result and
// the siblings are still copied; once cancel is set, each remaining call returns at its first
// test. Each level keeps two folders open until its children are done.
void copyEntry(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName,
               const std::string& srcPath, bool isTop, CFileTreeResult& result, const std::atomic<bool>* cancel)
{
    if (isCancelled(cancel)) {
        result.fail(ERROR_CANCELLED, srcPath);
        return;
    }
    struct stat st {};
    if (::fstatat(srcDir, srcName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result.fail(win32(errno, srcPath), srcPath);
        return;
    }
    // The times are taken before the source is opened, because reading it can change its access
    // time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        // readlinkat cuts a long target without an error, so a completely filled buffer may mean a
        // cut one. A size of 10 gives 11 bytes; a result of 10 is whole, while 11 doubles the
        // buffer to 22 and reads again. An error gives -1 and also ends the loop.
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n;
        while ((n = ::readlinkat(srcDir, srcName.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n < 0 || ::symlinkat(std::string(target.data(), std::size_t(n)).c_str(), dstDir, dstName.c_str()) != 0)
            result.fail(win32(errno, srcPath), srcPath);
        return;
    }
    // Opening a FIFO for reading would wait for a writer, so a new one is made and nothing is
    // read.
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifoat(dstDir, dstName.c_str(), st.st_mode & 07777) != 0)
            result.fail(win32(errno, srcPath), srcPath);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        CUniqueFd in(::openat(srcDir, srcName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in) {
            result.fail(win32(errno, srcPath), srcPath);
            return;
        }
        // O_EXCL refuses an existing name, so from here on the target is known to be ours and may
        // be deleted on failure. Mode 0600 keeps others out until the data is complete.
        CUniqueFd out(::openat(dstDir, dstName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            result.fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : win32(errno, srcPath), srcPath);
            return;
        }
        int err = 0;
        // The order matters: the times come last because each write sets the modification time
        // anew. fchmod sets the exact mode, which the umask would have trimmed at creation.
        if (!copyFileData(in.get(), out.get(), err) || ::fchmod(out.get(), st.st_mode & 07777) != 0 ||
            ::futimens(out.get(), times) != 0) {
            // copyFileData puts its error in err; when fchmod or futimens failed err is still 0
            // and errno holds the reason.
            result.fail(win32(err ? err : errno, srcPath), srcPath);
            out.reset();
            ::unlinkat(dstDir, dstName.c_str(), 0); // no half file is left behind
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        result.fail(ERROR_NOT_SUPPORTED, srcPath); // devices and sockets are not files to copy
        return;
    }
    // The folder starts with full rights for us, so a read-only source folder can still be filled;
    // its real mode is set after the children.
    if (::mkdirat(dstDir, dstName.c_str(), 0700) != 0) {
        result.fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : win32(errno, srcPath), srcPath);
        return;
    }
    struct stat parent {};
    ::fstat(srcDir, &parent);
    // The entry the caller named may itself be a mounted volume and is then copied with its
    // content. Only mounts found further down are left out.
    if (!isTop && isMountRoot(srcDir, srcName.c_str(), parent.st_dev, st)) {
        result.fail(win32ErrorFromErrno(EBUSY), srcPath); // another volume: its folder only
        return;
    }
    CUniqueFd src(openFolderAt(srcDir, srcName.c_str()));
    CUniqueFd dst(openFolderAt(dstDir, dstName.c_str()));
    if (!src || !dst) {
        result.fail(win32(errno, srcPath), srcPath);
        return;
    }
    std::vector<std::string> names;
    int err = 0;
    if (!readNames(src.get(), names, err)) {
        result.fail(win32(err, srcPath), srcPath);
        return;
    }
    for (const std::string& name : names)
        copyEntry(src.get(), name, dst.get(), name, srcPath + "/" + name, false, result, cancel);
    ::fchmod(dst.get(), st.st_mode & 07777);
    ::futimens(dst.get(), times);
}

// The two ends of a copy or a move: the source's name and the folder holding
// it, and the target folder; false (the failure in result) when a name is
// not one component, the target lies inside the source or a folder will not open.
bool openEnds(const std::string& source, const std::string& targetFolder, const std::string& targetName,
              std::string& name, CUniqueFd& src, CUniqueFd& dst, CFileTreeResult& result)
{
    std::string parentPath;
    if (!splitPath(source, parentPath, name) || !KvIsSingleNameComponent(targetName)) {
        result.fail(ERROR_INVALID_NAME, source);
        return false;
    }
    // Without this, copying "/a" into "/a/b" would make the new folder first, then find it while
    // reading the source, and copy it into itself again and again.
    if (PathRules::isSubPath(source, targetFolder)) {
        result.fail(ERROR_INVALID_PARAMETER, targetFolder); // a folder cannot hold a copy of itself
        return false;
    }
    int err = 0;
    src = KvOpenFolderPath(parentPath, &err);
    // The target is opened only when the source's folder was, so err belongs to the one named in
    // the message.
    dst = src ? KvOpenFolderPath(targetFolder, &err) : CUniqueFd();
    if (!src || !dst) {
        const std::string& failed = src ? targetFolder : parentPath;
        result.fail(win32(err, failed), failed);
        return false;
    }
    return true;
}
} // namespace

// Opens one component at a time, each relative to the one before, so the length limit for a single
// path does not apply. Links are followed here, unlike in openFolderAt: the way to the folder may
// lead through them. err is written only on failure.
CUniqueFd KvOpenFolderPath(const std::string& path, int* err)
{
    auto failed = [&](int e) {
        if (err)
            *err = e;
        return CUniqueFd();
    };
    if (path.empty() || path.front() != '/')
        return failed(EINVAL);
    CUniqueFd fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return failed(errno);
    std::size_t at = 1;
    while (at < path.size()) {
        // For "/a//b" the loop opens "a", finds an empty part at position 3 and skips it, then
        // opens "b". The path "/" has no parts and returns the root itself.
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at) {
            const std::string part = path.substr(at, end - at);
            if (part != ".") {
                CUniqueFd next(::openat(fd.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (!next)
                    return failed(errno);
                fd = std::move(next);
            }
        }
        at = end + 1;
    }
    return fd;
}

CFileTreeResult KvRemoveTree(const std::string& path, const std::atomic<bool>* cancel)
{
    KvRemoveTreeRules rules;
    rules.cancel = cancel;
    return KvRemoveTree(path, rules);
}

// Works without recursion: stack holds the folders from the top down to the current one, and fd is
// the open folder of the last level. Each round either handles one pending name or leaves an empty
// level, so depth costs memory but no descriptors. current is the path of the folder being handled
// and serves the messages only; the system calls use a descriptor and a name.
CFileTreeResult KvRemoveTree(const std::string& path, const KvRemoveTreeRules& rules)
{
    CFileTreeResult result;
    // records a failure; true when the walk is to stop there
    auto fail = [&](DWORD code, const std::string& where) {
        result.fail(code, where);
        return rules.isStoppedByFailure;
    };
    // an entry the rules keep: not writable by its owner, and not a link
    auto isKeptReadOnly = [&](const struct stat& entry) {
        return rules.keepsReadOnly && !S_ISLNK(entry.st_mode) && !(entry.st_mode & S_IWUSR);
    };
    std::string parentPath, name;
    if (!splitPath(path, parentPath, name)) {
        result.fail(ERROR_INVALID_NAME, path);
        return result;
    }
    int err = 0;
    CUniqueFd top = KvOpenFolderPath(parentPath, &err);
    if (!top) {
        result.fail(win32(err, parentPath), path);
        return result;
    }
    // A parent of "/" already ends in the separator, so "/a" must not become "//a".
    std::string current = parentPath == "/" ? "/" + name : parentPath + "/" + name;
    struct stat st {};
    if (::fstatat(top.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result.fail(win32(errno, current), current);
        return result;
    }
    // A file or a link is removed here directly, without a walk. For a link it is the link itself
    // that goes.
    if (!S_ISDIR(st.st_mode)) {
        if (rules.isFolderOnly)
            result.fail(ERROR_DIRECTORY, current); // a link to a folder is not the folder
        else if (isKeptReadOnly(st))
            result.fail(ERROR_ACCESS_DENIED, current);
        else if (::unlinkat(top.get(), name.c_str(), 0) != 0)
            result.fail(win32(errno, current), current);
        return result;
    }
    const DWORD mountRootError = rules.mountRootError ? rules.mountRootError : win32ErrorFromErrno(EBUSY);

    std::vector<CLevel> stack;
    CUniqueFd fd; // the one open folder of the walk
    // Opens a sub-folder (never through a link), opens it up for us and reads its names.
    auto enter = [&](int parentFd, const std::string& child, const struct stat& expected) {
        // The caller sets current to the child's path first, because failures are reported under
        // it. stack and fd change only in the last two steps, so after a false return the walk
        // stands where it stood before.
        CUniqueFd opened(openFolderAt(parentFd, child.c_str()));
        if (!opened && errno == EACCES && !rules.keepsReadOnly &&
            ::fchmodat(parentFd, child.c_str(), (expected.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            opened.reset(openFolderAt(parentFd, child.c_str())); // a folder we may not read: opened up first
        struct stat now {};
        if (!opened || ::fstat(opened.get(), &now) != 0) {
            result.fail(win32(errno, current), current);
            return false;
        }
        // The folder is opened by name after it was looked at, so the name could lead elsewhere by
        // now. Equal device and inode show that it is the same folder.
        if (now.st_dev != expected.st_dev || now.st_ino != expected.st_ino) {
            result.fail(ERROR_ACCESS_DENIED, current); // replaced while we looked: leave it alone
            return false;
        }
        // Deleting entries needs write and search rights on their folder. A mode of 0555 becomes
        // 0755; with keepsReadOnly the mode is left alone and the deletions may fail.
        if (!rules.keepsReadOnly && (now.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmod(opened.get(), (now.st_mode & 07777) | S_IRWXU);
        CLevel level{now.st_dev, now.st_ino, child, {}};
        int readErr = 0;
        if (!readNames(opened.get(), level.pending, readErr)) {
            result.fail(win32(readErr, current), current);
            return false;
        }
        stack.push_back(std::move(level));
        fd = std::move(opened);
        return true;
    };

    if (!enter(top.get(), name, st))
        return result;
    // An empty stack means the top folder has been left.
    while (!stack.empty()) {
        if (isCancelled(rules.cancel)) {
            result.fail(ERROR_CANCELLED, current);
            return result;
        }
        if (stack.back().pending.empty()) {
            // leave the folder through "..": it was entered by name without a link, so ".." is where we came from
            CUniqueFd parentFd;
            // The parent's descriptor was closed on the way down, so it is won back through "..".
            // The top level needs none of this, as top stays open throughout.
            if (stack.size() > 1) {
                parentFd.reset(::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat up {};
                const CLevel& above = stack[stack.size() - 2];
                // If the folder was moved elsewhere meanwhile, ".." is a different folder, and
                // going on would delete names in it. The device and inode noted on entry reveal
                // this.
                if (!parentFd || ::fstat(parentFd.get(), &up) != 0 || up.st_dev != above.device ||
                    up.st_ino != above.inode) {
                    result.fail(ERROR_ACCESS_DENIED, current); // the tree moved under us: stop
                    return result;
                }
            }
            const std::string leaving = std::move(stack.back().name);
            stack.pop_back();
            fd.reset();
            const int dirFd = stack.empty() ? top.get() : parentFd.get();
            // A folder that still holds a kept or failed entry cannot be removed and fails here
            // too. Unless the rules stop the walk, it goes on in the parent.
            if (::unlinkat(dirFd, leaving.c_str(), AT_REMOVEDIR) != 0 && fail(win32(errno, current), current))
                return result;
            if (!stack.empty()) {
                // The last name and its separator are cut: "/a/b" without "b" is 4 - 1 - 1 = 2
                // characters, "/a".
                current.resize(current.size() - leaving.size() - 1);
                fd = std::move(parentFd);
            }
            continue;
        }
        // The name is taken off the list before it is handled, so a failed entry is not tried
        // again and the loop always ends.
        const std::string child = std::move(stack.back().pending.back());
        stack.back().pending.pop_back();
        const std::string childPath = current + "/" + child;
        struct stat cs {};
        if (::fstatat(fd.get(), child.c_str(), &cs, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && fail(win32(errno, childPath), childPath)) // ENOENT: gone meanwhile
                return result;
            continue;
        }
        if (!S_ISDIR(cs.st_mode)) {
            if (isKeptReadOnly(cs)) {
                if (fail(ERROR_ACCESS_DENIED, childPath))
                    return result;
            } else if (::unlinkat(fd.get(), child.c_str(), 0) != 0 && fail(win32(errno, childPath), childPath)) {
                return result;
            }
            continue;
        }
        // This must come before enter, which would otherwise change the mode of the other volume's
        // root and start emptying it. The containing folder's device is passed for kernels without
        // the attribute.
        if (isMountRoot(fd.get(), child.c_str(), stack.back().device, cs)) {
            if (fail(mountRootError, childPath)) // another volume is mounted there
                return result;
            continue;
        }
        // The parent stays open until enter has succeeded, because a failure needs it back as fd.
        CUniqueFd parentFd = std::move(fd);
        current = childPath;
        if (!enter(parentFd.get(), child, cs)) {
            // The folder is skipped: path and descriptor go back to the parent, and the next
            // pending name follows.
            if (rules.isStoppedByFailure)
                return result;
            current.resize(current.size() - child.size() - 1);
            fd = std::move(parentFd);
        }
        // on success parentFd closes here: the walk holds the new folder only
    }
    return result;
}

CFileTreeResult KvCopyTree(const std::string& source, const std::string& targetFolder, const std::string& targetName,
                           const std::atomic<bool>* cancel)
{
    CFileTreeResult result;
    std::string name;
    CUniqueFd src, dst;
    if (!openEnds(source, targetFolder, targetName, name, src, dst, result))
        return result;
    const std::string target = PathRules::joinPath(targetFolder, targetName);
    // Asked before copying, because a target that was already there makes the copy fail and must
    // not be cleaned away as ours.
    const bool existedBefore = exists(target);
    copyEntry(src.get(), name, dst.get(), targetName, source, true, result, cancel);
    // Only a Cancel removes the copy; after other failures the parts that were copied stay. The
    // cancel flag is not passed on, since it is still set and would stop this removal at once.
    if (result.error == ERROR_CANCELLED && !existedBefore)
        KvRemoveTree(target); // no half copy stays
    return result;
}

CFileTreeResult KvMoveTree(const std::string& source, const std::string& targetFolder, const std::string& targetName,
                           const std::atomic<bool>* cancel)
{
    CFileTreeResult result;
    std::string name;
    CUniqueFd src, dst;
    if (!openEnds(source, targetFolder, targetName, name, src, dst, result))
        return result;
    // Within one volume the move is a single rename that either happens or does not, and
    // RENAME_NOREPLACE refuses an existing target. Only EXDEV, two different volumes, leads on to
    // the copy.
    if (::renameat2(src.get(), name.c_str(), dst.get(), targetName.c_str(), RENAME_NOREPLACE) == 0)
        return result;
    if (errno != EXDEV) {
        result.fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : win32(errno, source), source);
        return result;
    }
    // another volume: copy all of it, and only then delete the source
    const std::string target = PathRules::joinPath(targetFolder, targetName);
    const bool existedBefore = exists(target);
    copyEntry(src.get(), name, dst.get(), targetName, source, true, result, cancel);
    // One failed entry is enough to keep the source, since deleting it would lose what was not
    // copied.
    if (!result.isOk()) {
        if (!existedBefore)
            KvRemoveTree(target); // the partial copy goes; the source is untouched
        return result;
    }
    // The copy is complete at this point. A Cancel or failure from here on leaves it in place,
    // with the source partly removed.
    return KvRemoveTree(source, cancel);
}

// Returns the name itself when it is free, else the first free numbered form. The answer holds
// only for the moment of the test; the later copy or move still refuses a name taken since.
std::string KvUniqueNameIn(const std::string& folder, const std::string& name)
{
    auto isFree = [&](const std::string& candidate) {
        struct stat st {};
        // Only ENOENT counts as free. Another error, such as a folder that may not be searched,
        // says nothing about the name.
        return ::lstat(PathRules::joinPath(folder, candidate).c_str(), &st) != 0 && errno == ENOENT;
    };
    if (isFree(name))
        return name;
    const std::size_t dot = name.rfind('.');
    // A dot at the start is not an extension: ".profile" becomes ".profile (2)", while "a.txt"
    // becomes "a (2).txt".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int n = 2; n < 100000; ++n) {
        const std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        if (isFree(candidate))
            return candidate;
    }
    // With every number up to 99999 taken the old name goes back, and the copy or move then
    // refuses it as existing.
    return name;
}
