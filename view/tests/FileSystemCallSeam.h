// The link seam of the view's test program (FileSystemCallSeam.cpp; the
// program's tests link it too): the platform's calls that reach files are
// counted on their way to the C library.
#pragma once

#include <string>

namespace FileSystemCallSeam {

// Counts the file-system calls of the thread that makes it while it lives
// (one scope at a time; other threads, such as a list's reader, are not counted).
class CCountingScope {
public:
    CCountingScope();
    ~CCountingScope();
    CCountingScope(const CCountingScope&) = delete;
    CCountingScope& operator=(const CCountingScope&) = delete;
    int calls() const;
};

// The last call counted on this thread ("statx", "open" ...).
const std::string& lastCall();

// Counts the statx calls of every thread for paths beginning with prefix
// while it lives (one watch at a time).
class CStatxWatch {
public:
    explicit CStatxWatch(const std::string& prefix);
    ~CStatxWatch();
    CStatxWatch(const CStatxWatch&) = delete;
    CStatxWatch& operator=(const CStatxWatch&) = delete;
    int calls() const;
};

} // namespace FileSystemCallSeam
