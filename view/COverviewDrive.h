// COverviewDrive: the summary page of an analysed drive (a volume, named by
// its root path): icon and caption, size, free space and a usage bar, the
// numbers of folders and files and the average file size, and links that
// start the disk clean-up and the drive tools for the drive. The figures are
// given by the results view; the page never reads the analysis. UI thread only.
#pragma once

#include "COverviewPage.h"

#include <cstdint>
#include <memory>

class ISystemToolRunner;

class COverviewDrive : public COverviewPage {
public:
    class CImp;

    explicit COverviewDrive(QWidget* parent = nullptr);
    ~COverviewDrive() override;

    // root: the drive's root path ("/", "/home/"); empty while no drive is set.
    virtual void setValues(const CString& caption, const CString& root, std::uint64_t size, std::uint64_t free,
                           std::uint64_t files, std::uint64_t folders, std::uint64_t average);
    virtual void setColors(COLORREF backgroundTop, COLORREF backgroundBottom, COLORREF bar);

    void registerAllElements() override;
    void refresh() override;

    // Where the links start their tools (not owned; the process's spawner by default).
    void setToolRunner(ISystemToolRunner* runner);
    // The fraction of the drive in use, 0..1.
    double getUsageFraction() const;

private:
    std::unique_ptr<CImp> m_imp;
};
