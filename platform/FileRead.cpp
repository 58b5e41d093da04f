/*
 * Both path readers open a descriptor, examine it through fstat where needed and pass it to
 * readDescriptorBytes, which collects chunks until end of file, while CUniqueFd closes it on each
 * return without disturbing errno.
 */
#include "FileRead.h"

#include <cerrno>
#include <fcntl.h>

std::optional<std::string> readFileBytes(const std::string& path, std::size_t maxBytes, struct stat* info)
{
    const CUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    if (info && ::fstat(file.get(), info) != 0)
        return std::nullopt;
    return readDescriptorBytes(file.get(), maxBytes);
}

std::optional<std::string> readDescriptorBytes(int fd, std::size_t maxBytes)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        // /proc and /sys report no size up front, so the cap is checked as the bytes come
        if (std::size_t(n) > maxBytes - bytes.size()) {
            // The read itself succeeded, so errno must be set by hand. The size held never exceeds
            // maxBytes, so the subtraction cannot wrap: with a cap of 10 and 8 bytes held, 2 more
            // fit and 3 fail.
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(buffer, std::size_t(n));
    }
}

std::optional<std::string> readRegularFileBytes(const std::string& path, std::size_t maxBytes)
{
    const CUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    if (!file)
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::nullopt;
    // The type is taken from the open descriptor, so renaming the path meanwhile cannot change
    // what was checked.
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    return readDescriptorBytes(file.get(), maxBytes);
}
