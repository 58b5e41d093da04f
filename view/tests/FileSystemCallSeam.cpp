// The link seam of this test program: the platform's calls that reach files
// (stat, statx, open, opendir, access, readlink and their relatives) are
// defined here, before the C library's in the lookup order, counted, and
// handed on to the next definition (the sanitizer's or the C library's).
#include "FileSystemCallSeam.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <dirent.h>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Counted on the thread that armed the seam only (the list's reader works on its own).
thread_local bool t_isCounting = false;
std::atomic<int> g_fileSystemCalls{0};
thread_local std::string t_lastCall;

void counted(const char* what)
{
    if (!t_isCounting)
        return;
    ++g_fileSystemCalls;
    t_lastCall = what;
}

// The statx calls of every thread for paths under one prefix.
std::mutex g_watchLock;
std::string g_watchedPrefix; // empty: none watched; under g_watchLock
std::atomic<int> g_watchedStatx{0};

void watched(const char* path)
{
    if (!path)
        return;
    std::lock_guard<std::mutex> guard(g_watchLock);
    if (!g_watchedPrefix.empty() && std::string_view(path).starts_with(g_watchedPrefix))
        ++g_watchedStatx;
}

// The mode an open call carries after its flags (only with O_CREAT or O_TMPFILE).
mode_t modeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The seam: these definitions come before the C library's in the lookup order,
// count, and hand on to the next definition (the sanitizer's or the C library's).
extern "C" {
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* buffer)
{
    counted("statx");
    watched(path);
    static const auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return real(dirfd, path, flags, mask, buffer);
}
int stat(const char* path, struct stat* buffer)
{
    counted("stat");
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return real(path, buffer);
}
int lstat(const char* path, struct stat* buffer)
{
    counted("lstat");
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, buffer);
}
int fstatat(int dirfd, const char* path, struct stat* buffer, int flags)
{
    counted("fstatat");
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(dirfd, path, buffer, flags);
}
int open(const char* path, int flags, ...)
{
    counted("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}
int open64(const char* path, int flags, ...)
{
    counted("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    counted("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}
DIR* opendir(const char* path)
{
    counted("opendir");
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    return real(path);
}
int access(const char* path, int mode)
{
    counted("access");
    static const auto real = next<int (*)(const char*, int)>("access");
    return real(path, mode);
}
ssize_t readlink(const char* path, char* buffer, size_t size)
{
    counted("readlink");
    static const auto real = next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return real(path, buffer, size);
}
}

FileSystemCallSeam::CCountingScope::CCountingScope()
{
    g_fileSystemCalls = 0;
    t_isCounting = true;
}

FileSystemCallSeam::CCountingScope::~CCountingScope()
{
    t_isCounting = false;
}

int FileSystemCallSeam::CCountingScope::calls() const
{
    return g_fileSystemCalls;
}

const std::string& FileSystemCallSeam::lastCall()
{
    return t_lastCall;
}

FileSystemCallSeam::CStatxWatch::CStatxWatch(const std::string& prefix)
{
    std::lock_guard<std::mutex> guard(g_watchLock);
    g_watchedPrefix = prefix;
    g_watchedStatx = 0;
}

FileSystemCallSeam::CStatxWatch::~CStatxWatch()
{
    std::lock_guard<std::mutex> guard(g_watchLock);
    g_watchedPrefix.clear();
}

int FileSystemCallSeam::CStatxWatch::calls() const
{
    return g_watchedStatx;
}
