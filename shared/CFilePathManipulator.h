// CFilePathManipulator: one path and its parts (folder, name, extension).
// Paths here have no drive prefix: the drive part is always empty (a path's
// volume is the longest mount point above it, see CKVUtils::getRootPath).
// A name's leading "." starts no extension (".bashrc" is a name). Any thread.
#pragma once

#include <CString.h>

class CFilePathManipulator {
public:
    explicit CFilePathManipulator(const CString& path = CString()) : m_path(path) {}
    virtual ~CFilePathManipulator() = default;

    virtual void setPath(const CString& path) { m_path = path; }
    virtual CString getPath() const { return m_path; }
    // The folder part is an existing folder.
    virtual bool folderExists() const;
    // The path names an entry that is not a folder.
    virtual bool fileExists() const;
    // Drive and folder part: up to and including the last "/".
    virtual CString getFolder() const;
    // The extension with its point, empty when the name has none.
    virtual CString getExtension() const;
    virtual CString getDrive() const;
    // The name without its extension.
    virtual CString getFileName() const;
    // Each part that is asked for.
    virtual void split(CString* drive, CString* folder, CString* name, CString* extension) const;

private:
    CString m_path;
};
