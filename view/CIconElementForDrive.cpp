// CIconElementForDrive and the drive icon lookup.
#include "CIconElementForDrive.h"

#include <Volumes.h>

#include <QApplication>
#include <QStyle>

QIcon driveIconOf(const CString& root) {
    if (root.IsEmpty())
        return {};
    const std::shared_ptr<CVolumeTable> table = CVolumeTable::defaultTable();
    // A missing volume table is treated like a missing root, so one test below returns the null
    // icon for both.
    const DriveType type = table ? table->driveType(root.str()) : DriveType::NoRootDir;
    if (type == DriveType::NoRootDir)
        return {};
    const char* themeName = "drive-harddisk";
    QStyle::StandardPixmap fallback = QStyle::SP_DriveHDIcon;
    switch (type) {
    case DriveType::Removable:
    case DriveType::Floppy:
        themeName = "drive-removable-media";
        fallback = QStyle::SP_DriveFDIcon;
        break;
    case DriveType::Remote:
        themeName = "folder-remote";
        fallback = QStyle::SP_DriveNetIcon;
        break;
    case DriveType::CdRom:
        themeName = "media-optical";
        fallback = QStyle::SP_DriveCDIcon;
        break;
    // Types without a case of their own keep the hard disk pair set above.
    default: break;
    }
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    // fromTheme gives a null icon when the theme lacks the name; the style's icon then stands in.
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(fallback);
    return icon;
}

CIconElementForDrive::CIconElementForDrive(const QPoint& topLeft) : m_position(topLeft) { setPath("/"); }

void CIconElementForDrive::setPath(const CString& path) {
    // A null icon does not count as shown, so a path that had no icon is looked up again on the
    // next call. An icon set through setIcon stays until a different path arrives.
    if (path == m_path && !m_icon.isNull())
        return;
    m_path = path;
    setIcon(driveIconOf(path));
}

void CIconElementForDrive::paint(CDC* dc) {
    if (dc)
        dc->DrawIcon(m_icon, m_position.x(), m_position.y(), 16, 16);
}
