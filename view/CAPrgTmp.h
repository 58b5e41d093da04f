// CAPrgTmp: the progress display of one tabbed pane container: a toolbar of
// its own (progress, cancel 147, refresh 203) placed in the container's tab row
// beside the tabs, hidden when it does not fit. Standalone it shows what the
// scans report; in host mode its bars stay hidden. CRegisterer is one that is
// registered with the module's CAprman for its lifetime. UI thread only.
#pragma once

#include "CAprman.h"

#include <CMyToolbar.h>
#include <CToolbarProgressEx.h>

#include <QPointer>
#include <QWidget>

inline constexpr UINT kProgressCancelCommandId = 147;
inline constexpr UINT kProgressCancelIconId = 233;
// The class library's toolbar window id.
inline constexpr UINT kToolbarWindowId = 0xE800;

class CAPrgTmp : public IAPrg {
public:
    CAPrgTmp();
    CAPrgTmp(const CAPrgTmp&) = delete;
    CAPrgTmp& operator=(const CAPrgTmp&) = delete;
    ~CAPrgTmp() override;

    void layout(QWidget* container) override;
    void setFolderProgress(double progress) override;
    void setDrivesProgress(double progress) override;

    CToolbarProgressEx& getProgress() { return m_progress; }
    CMyToolbar& getToolbar() { return m_toolbar; }
    bool isCreated() const { return m_isCreated; }

    // The total width of the container's tab items (0 without tabs).
    static int s_tabsLength(QWidget* container);

    class CRegisterer;

private:
    CToolbarProgressEx m_progress;
    CMyToolbar m_toolbar; // its window is a child of the container once created
    bool m_isCreated = false;
    QPointer<QWidget> m_container;
};

class CAPrgTmp::CRegisterer : public CAPrgTmp {
public:
    CRegisterer();
    ~CRegisterer() override;
};
