// COverviewFolder: the summary page of an analysed folder: a pie of the
// folder against the other used space and the free space of its drive, a
// legend with sizes and percentages, and the numbers of sub-folders and files
// and the average file size. The figures are given by the results view; the
// page never reads the analysis. UI thread only.
#pragma once

#include "COverviewPage.h"

#include <cstdint>
#include <memory>

class COverviewFolder : public COverviewPage {
public:
    class CImp;

    explicit COverviewFolder(QWidget* parent = nullptr);
    ~COverviewFolder() override;

    virtual void setValues(std::uint64_t thisFolder, std::uint64_t otherFolders, std::uint64_t free, std::uint64_t files,
                           std::uint64_t subFolders, std::uint64_t average);
    virtual void setColors(COLORREF thisFolder, COLORREF otherFolders, COLORREF free, COLORREF backgroundTop,
                           COLORREF backgroundBottom);

    void registerAllElements() override;
    void refresh() override;

    // The used space of a volume outside a folder: size - free - folder, 0 when
    // the folder's size on disk exceeds the used space (hard links counted more
    // than once, nested mounts, figures taken at different times).
    static std::uint64_t otherUsedSpace(std::uint64_t volumeSize, std::uint64_t volumeFree, std::uint64_t folderOnDisk);
    // The three shares of the pie and the legend, each 0..1.
    double getShare(int part) const;

private:
    std::unique_ptr<CImp> m_imp;
};
