// CZibFileSystemNodeImpl: the work of a file or folder object: the name parts
// of its path, fixed at init, and times, attributes and size asked of the
// system at every call (the object keeps no handle and does not check that
// the item exists). Embedded in CZibFile and CZibFolder; their thread.
//
// Choices for this system:
// - readOnly is the owner's write bit; hidden is a name beginning with ".";
//   system and archive are always false. Setting hidden, system or archive to
//   the state the item already has succeeds; any other change answers error
//   50 (not supported), as names and modes cannot carry them.
// - The times follow a symbolic link, as opening the item would; the
//   creation time is the birth time where the file system keeps one, else the
//   modification time. Dates are local time.
#pragma once

#include <com/Com.h>

#include <optional>
#include <string>

class CZibFileSystemNodeImpl {
public:
    virtual ~CZibFileSystemNodeImpl() = default;

    void init(BSTR path);

    HRESULT getName(BSTR* out) const { return _copy(m_name, out); }
    HRESULT getExt(BSTR* out) const { return _copy(m_ext, out); }
    HRESULT getPath(BSTR* out) const { return _copy(m_folder, out); }
    HRESULT getFullPath(BSTR* out) const { return _copy(m_fullPath, out); }

    enum class Time { Modified, Created, Accessed };
    HRESULT getTime(Time which, DATE* date) const;
    enum class Attribute { ReadOnly, Hidden, System, Archive };
    HRESULT getAttribute(Attribute which, VARIANT_BOOL* value) const;
    HRESULT putAttribute(Attribute which, VARIANT_BOOL value) const;
    HRESULT getSize(VARIANT* size) const;

    const std::string& systemPath() const { return m_systemPath; }

private:
    static HRESULT _copy(const std::optional<std::u16string>& text, BSTR* out);

    std::optional<std::u16string> m_fullPath; // as given; unset: never initialised
    std::optional<std::u16string> m_folder;
    std::optional<std::u16string> m_name;
    std::optional<std::u16string> m_ext;
    std::string m_systemPath; // the bytes every system call uses
};
