// CZibFileSystemNodeImpl: name parts, times, attributes and size of one path.
#include "CZibFileSystemNodeImpl.h"

#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Splits a path once, in init, into UTF-16 name parts, and keeps its UTF-8 form in m_systemPath
// for the stat, statx and chmod calls. init has to run first: until then the name getters hand out
// null strings and m_systemPath is empty. The getters check the out pointer and reset the result
// before they do anything that can fail, so a caller never sees a stale value after an error.
// Failed system calls go through errorOf, which turns errno into the HRESULT returned.
std::u16string wide(const std::string& text)
{
    CComBSTR made(text);
    return std::u16string(KvBstrView(made.m_str));
}

HRESULT errorOf(int err, const std::string& path) { return ReportWin32Error(win32ErrorFromErrno(err, path.c_str())); }

bool localDate(const struct statx_timestamp& stamp, DATE& date)
{
    const std::time_t seconds = std::time_t(stamp.tv_sec);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return false;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1; 250000000 ns
    // become 250 ms.
    const std::optional<DATE> made = KvDateFromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                      local.tm_hour, local.tm_min, local.tm_sec,
                                                      int(stamp.tv_nsec / 1000000)});
    if (!made)
        return false;
    date = *made;
    return true;
}

} // namespace

void CZibFileSystemNodeImpl::init(BSTR path)
{
    m_fullPath = std::u16string(KvBstrView(path));
    m_systemPath = KvBstrToUtf8(path);
    // StripFileName edits its argument, so it gets a copy and m_systemPath stays whole.
    std::string folder = m_systemPath;
    StripFileName(folder);
    m_folder = wide(folder);
    const std::string name = PathFileName(m_systemPath);
    m_name = wide(name);
    // The last dot decides: "a.tar.gz" gives "gz", ".profile" gives "profile", "README" gives an
    // empty string. Testing for npos first keeps back() from running on an empty name.
    const std::size_t dot = name.rfind('.');
    m_ext = wide(dot == std::string::npos || name.back() == '/' ? std::string() : name.substr(dot + 1));
}

// The caller owns the new string. A part that is set but empty gives an empty string, not a null
// one.
HRESULT CZibFileSystemNodeImpl::_copy(const std::optional<std::u16string>& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        return S_OK; // never set: a null string
    *out = SysAllocStringLen(text->data(), UINT(text->size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CZibFileSystemNodeImpl::getTime(Time which, DATE* date) const
{
    if (!date)
        return E_POINTER;
    *date = 0;
    struct statx info {};
    if (::statx(AT_FDCWD, m_systemPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return errorOf(errno, m_systemPath);
    // Asking for STATX_BTIME does not guarantee it; stx_mask tells whether the file system
    // delivered a birth time.
    const struct statx_timestamp& stamp = which == Time::Modified   ? info.stx_mtime
                                          : which == Time::Accessed ? info.stx_atime
                                          : (info.stx_mask & STATX_BTIME) ? info.stx_btime
                                                                          : info.stx_mtime;
    return localDate(stamp, *date) ? S_OK : E_FAIL;
}

HRESULT CZibFileSystemNodeImpl::getAttribute(Attribute which, VARIANT_BOOL* value) const
{
    if (!value)
        return E_POINTER;
    *value = VARIANT_FALSE;
    struct stat info {};
    // Runs for every attribute, so a missing item gives an error even where the answer needs only
    // the name.
    if (::stat(m_systemPath.c_str(), &info) != 0)
        return errorOf(errno, m_systemPath);
    bool isSet = false;
    switch (which) {
    // Only the owner's bit counts: mode 0464 is read-only although the group may write.
    case Attribute::ReadOnly: isSet = (info.st_mode & S_IWUSR) == 0; break;
    case Attribute::Hidden: {
        std::string name = PathFileName(m_systemPath);
        isSet = !name.empty() && name.front() == '.' && name != "." && name != "..";
        break;
    }
    case Attribute::System:
    case Attribute::Archive: isSet = false; break;
    }
    *value = isSet ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CZibFileSystemNodeImpl::putAttribute(Attribute which, VARIANT_BOOL value) const
{
    struct stat info {};
    if (::stat(m_systemPath.c_str(), &info) != 0)
        return errorOf(errno, m_systemPath);
    const bool wanted = value == VARIANT_TRUE; // any other value clears
    if (which == Attribute::ReadOnly) {
        // Only the owner's bit changes: setting turns 0644 into 0444, and clearing turns it back.
        const mode_t mode = wanted ? (info.st_mode & ~mode_t(S_IWUSR)) : (info.st_mode | S_IWUSR);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits. An unchanged
        // mode skips chmod, so such a call succeeds even for a user who may not change the mode.
        if ((mode & 07777) != (info.st_mode & 07777) && ::chmod(m_systemPath.c_str(), mode & 07777) != 0)
            return errorOf(errno, m_systemPath);
        return S_OK;
    }
    VARIANT_BOOL current = VARIANT_FALSE;
    const HRESULT hr = getAttribute(which, &current);
    if (FAILED(hr))
        return hr;
    if ((current == VARIANT_TRUE) == wanted)
        return S_OK;
    return ReportWin32Error(ERROR_NOT_SUPPORTED);
}

HRESULT CZibFileSystemNodeImpl::getSize(VARIANT* size) const
{
    if (!size)
        return E_POINTER;
    // Leaves an empty variant if stat fails. VariantInit does not free earlier contents, so the
    // caller must pass a variant that owns nothing.
    VariantInit(size);
    struct stat info {};
    if (::stat(m_systemPath.c_str(), &info) != 0)
        return errorOf(errno, m_systemPath);
    size->vt = VT_R8;
    // A double holds whole byte counts exactly up to 2^53.
    size->dblVal = double(info.st_size);
    return S_OK;
}
