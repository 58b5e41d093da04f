/*
 * Splits a path by text alone in split, which the single-part getters call with null for the parts
 * they do not need; only the two existence checks ask the file system.
 */
#include "CFilePathManipulator.h"

#include <CKVUtils.h>

bool CFilePathManipulator::folderExists() const
{
    return CKVUtils::isFolder(getFolder());
}

bool CFilePathManipulator::fileExists() const
{
    return CKVUtils::isFile(m_path);
}

CString CFilePathManipulator::getFolder() const
{
    CString folder;
    split(nullptr, &folder, nullptr, nullptr);
    return folder;
}

CString CFilePathManipulator::getExtension() const
{
    CString extension;
    split(nullptr, nullptr, nullptr, &extension);
    return extension;
}

CString CFilePathManipulator::getDrive() const
{
    CString drive;
    split(&drive, nullptr, nullptr, nullptr);
    return drive;
}

CString CFilePathManipulator::getFileName() const
{
    CString name;
    split(nullptr, nullptr, &name, nullptr);
    return name;
}

void CFilePathManipulator::split(CString* drive, CString* folder, CString* name, CString* extension) const
{
    // Without a "/" this is -1, so the folder is empty and the whole path is the last part.
    const int slash = m_path.ReverseFind('/');
    const CString last = m_path.Mid(slash + 1);
    // Only the last point counts: "/a/b.tar.gz" gives the name "b.tar" and the extension ".gz".
    // Without one, dot is the length, which leaves the extension empty.
    int dot = last.ReverseFind('.');
    if (dot <= 0) // no point, or only the leading one of a hidden name
        dot = last.GetLength();
    if (drive)
        drive->Empty();
    if (folder)
        *folder = m_path.Left(slash + 1);
    if (name)
        *name = last.Left(dot);
    if (extension)
        *extension = last.Mid(dot);
}
