// The two switch windows of the results view: the summary page and the contents page.
#include "CContentsSwitchWindows.h"
#include "CDiskReportView.h"
#include "COverviewDrive.h"
#include "COverviewFolder.h"
#include "CSummarySwitchWindows.h"
#include "CUnreadFolders.h"

#include <CAnalyzeManager.h>
#include <ViewHelpers.h>

#include <QApplication>
#include <QPalette>

// Registers the drive page first and the folder page second. update() switches by these positions,
// 0 and 1, so the order must not change.
void CSummarySwitchWindows::createChildren()
{
    auto drive = std::make_unique<COverviewDrive>(this);
    auto folder = std::make_unique<COverviewFolder>(this);
    // made now, not at their first paint: their elements take the figures while hidden too
    const CRect area(0, 0, width(), height());
    drive->create(this, area, false);
    folder->create(this, area, false);
    // sample figures until the first analysis arrives
    drive->setValues("XP(C:)", "/", 246960619520ull, 10737418240ull, 138233, 8976, 19456);
    folder->setValues(1073741824ull, 2147483648ull, 8589934592ull, 21542, 1345, 1954);
    // The plain pointers are taken before release() empties the smart pointers; from addChild()
    // on, the entries own both pages.
    m_drive = drive.get();
    m_folder = folder.get();
    addChild(drive.release(), true);
    addChild(folder.release(), true);
    showChild(0);
}

// Gives new figures only to the page that fits the path. The other page keeps its earlier figures
// but still gets the new unread count. An empty path, or a call before createChildren(), changes
// nothing.
void CSummarySwitchWindows::update(CAnalyzeManager& analysis)
{
    const CString path = analysis.getAnalyzePath();
    if (path.IsEmpty() || !m_drive || !m_folder)
        return;
    const CAnalyzeManager::CTreeNode& node = analysis.getAnalyze();
    const std::uint64_t size = node.m_size;
    // Going through 32 unsigned bits keeps a negative signed count from widening to a huge 64-bit
    // number.
    const std::uint64_t files = std::uint32_t(node.m_fileCount);
    const std::uint64_t folders = std::uint32_t(node.m_folderCount);
    // No files gives an average of 0 instead of a division by zero; otherwise the fraction is cut
    // off, so 1000 bytes in 3 files give 333.
    const std::uint64_t average = files ? std::uint64_t(double(size) / double(files)) : 0;
    const std::uint64_t volumeSize = analysis.getVolumeSize(path);
    const std::uint64_t volumeFree = analysis.getVolumeFreeSpace(path);
    // a drive is a listed volume's root; every other path is a folder
    const CString driveName = getDriveDisplayName(path);
    const std::size_t unread = CUnreadFolders(analysis).count();
    m_folder->setUnreadFolders(unread);
    m_drive->setUnreadFolders(unread);
    if (driveName.IsEmpty()) {
        // The size on disk is used here, not the node's plain size, because the page sets it
        // beside the volume's used and free space.
        const std::uint64_t onDisk = node.m_sizeOnDisk;
        m_folder->setValues(onDisk, COverviewFolder::otherUsedSpace(volumeSize, volumeFree, onDisk), volumeFree, files,
                            folders, average);
        showChild(1);
    } else {
        m_drive->setValues(driveName, path, volumeSize, volumeFree, files, folders, average);
        showChild(0);
    }
}

void CSummarySwitchWindows::setColors(COLORREF k0, COLORREF k2, COLORREF k3)
{
    const QColor window = QApplication::palette().color(QPalette::Window);
    // A COLORREF holds red in the lowest byte and blue in the third, so red 0x10, green 0x20 and
    // blue 0x30 become 0x302010.
    const COLORREF w = COLORREF(window.red()) | (COLORREF(window.green()) << 8) | (COLORREF(window.blue()) << 16);
    const COLORREF light = addColorLuminance(w, 0.2);
    if (m_drive)
        m_drive->setColors(light, w, k0);
    if (m_folder)
        m_folder->setColors(k2, k3, k0, light, w);
}

// The entries do not own the lists: both are Qt children of this window, which deletes them.
// update() relies on the drives list being entry 0 and the contents list entry 1.
void CContentsSwitchWindows::createChildren()
{
    m_drives = new CDiskReportView(this);   // a child of this window
    m_contents = new CDiskReportView(this); // likewise
    m_drives->show();
    m_contents->show();
    addChild(m_drives, false);
    addChild(m_contents, false);
    showChild(0);
}

bool CContentsSwitchWindows::isContentsShown()
{
    return m_contents && getShownChild() == m_contents;
}

bool CContentsSwitchWindows::isDrivesShown()
{
    return m_drives && getShownChild() == m_drives;
}

CDiskReportView* CContentsSwitchWindows::getShownList()
{
    QWidget* shown = getShownChild();
    // The cast is valid only because the shown window was just compared with the two known lists.
    if (shown && (shown == m_drives || shown == m_contents))
        return static_cast<CDiskReportView*>(shown);
    return nullptr;
}

void CContentsSwitchWindows::update(CAnalyzeManager& analysis, bool partial)
{
    if (!m_drives || !m_contents)
        return;
    // An empty analysis path selects the list of drives. Only the list about to be shown is
    // refreshed.
    if (analysis.getAnalyzePath().IsEmpty()) {
        m_drives->update(analysis, partial);
        showChild(0);
    } else {
        m_contents->update(analysis, partial);
        showChild(1);
    }
}
