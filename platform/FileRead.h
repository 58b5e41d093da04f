// FileRead: the owner of a file descriptor, and reading a whole small file
// (configuration, hives, /proc and /sys entries) in one call. Descriptors are
// opened O_CLOEXEC and reads retry on EINTR. Any thread; no shared state.
#pragma once

#include "KvExport.h"

#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// Closes its descriptor when it goes; -1 holds none.
class CUniqueFd {
public:
    explicit CUniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    ~CUniqueFd() { reset(); }
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete; // one owner closes it once
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int get() const noexcept { return m_fd; }
    bool isValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isValid(); }
    int release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the held descriptor (keeping errno: callers report the failure
    // that made them give up, not the close) and takes `fd`.
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0 && m_fd != fd) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

inline constexpr std::size_t kNoFileSizeCap = std::numeric_limits<std::size_t>::max();

// The whole content of `path`. Use it rather than std::ifstream, whose
// descriptor lacks O_CLOEXEC: a program started by another thread meanwhile
// would inherit it. nullopt with errno set when it cannot be opened
// or read, and with EFBIG when it holds more than `maxBytes` (a cap for files
// named from outside). `info`, when given, receives fstat of the very file
// read, which the name may no longer point to. The last Win32 error is not touched.
KV_EXPORT std::optional<std::string> readFileBytes(const std::string& path, std::size_t maxBytes = kNoFileSizeCap,
                                                   struct stat* info = nullptr);
// The rest of an open descriptor's content, with the same cap and errno (for
// a file the caller opened itself, e.g. relative to a folder without following links).
KV_EXPORT std::optional<std::string> readDescriptorBytes(int fd, std::size_t maxBytes = kNoFileSizeCap);
// readFileBytes for a file named by someone else (a folder others can write to):
// opened without waiting (a FIFO or device never blocks the caller) and without
// following a final symbolic link, and read only when it is a regular file;
// nullopt with errno ELOOP (a link), EINVAL (not a regular file) or the open's.
KV_EXPORT std::optional<std::string> readRegularFileBytes(const std::string& path,
                                                          std::size_t maxBytes = kNoFileSizeCap);
