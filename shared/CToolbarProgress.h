// CToolbarProgress: the two progress bars of a running scan (the shown
// folder's and the all-drives scan's), each with its caption, and the cancel
// button, as controls of a kit command bar. A negative value hides a bar;
// values run from 0 to 1. Captions are translated through the process's
// published translation object. Used by the control and the main program.
// User-interface thread.
#pragma once

#include "CSharedTranslationClient.h"

#include <kit/CXTPToolBar.h>

#include <QPointer>
#include <QProgressBar>

// Control ids inside the bar.
inline constexpr UINT kProgressFolderBarId = 4660;
inline constexpr UINT kProgressDrivesBarId = 4661;
inline constexpr UINT kProgressDrivesCaptionId = 4662;
inline constexpr UINT kProgressFolderCaptionId = 4663;

class CToolbarProgress : public CSharedTranslationClient {
public:
    CToolbarProgress(UINT cancelCommand, UINT cancelIcon);
    ~CToolbarProgress() override;

    // Fills the bar; false when it has no window.
    virtual bool create(CXTPToolBar* bar);
    virtual void createExtraControls();
    // Shows and hides the controls for the two values; false while not created.
    virtual bool updateControls();
    virtual bool isCreated() const;
    virtual void setFolderProgress(double progress);
    virtual void setDrivesProgress(double progress);
    virtual bool isFolderProgressShown() const { return m_folderProgress >= 0; }
    virtual bool isDrivesProgressShown() const { return m_drivesProgress >= 0; }
    virtual void setIcons();
    virtual void updateExtraControls();

    // The bar position of a value: max(0, value) x 1000, truncated.
    static int s_barPosition(double progress);

    CXTPToolBar* getCommandBar() const { return m_commandBar; }
    QProgressBar* getFolderBar() const { return m_folderBar; }
    QProgressBar* getDrivesBar() const { return m_drivesBar; }
    double getFolderProgress() const { return m_folderProgress; }
    double getDrivesProgress() const { return m_drivesProgress; }

protected:
    UINT m_cancelCommand;
    UINT m_cancelIcon;
    CXTPToolBar* m_commandBar = nullptr; // not owned: the toolbar the controls live in

private:
    QPointer<QProgressBar> m_drivesBar; // owned by their custom controls
    QPointer<QProgressBar> m_folderBar;
    double m_drivesProgress = -1.0;
    double m_folderProgress = -1.0;
};
