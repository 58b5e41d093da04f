/*
 * Fills a kit command bar with two captioned progress bars and a cancel button, then keeps their
 * visibility in step with two stored values. The setters store the value first and touch the
 * widgets only once the bar exists, so values given before create are picked up when it builds the
 * bars. Derived classes add controls through virtual hooks that create and updateControls call.
 */
#include "CToolbarProgress.h"

#include "CMyCommandBars.h"

#include <KorvaneTranslationKey.h>
#include <kit/CXTPCommandBars.h>

#include <QToolBar>

#include <cmath>

namespace {

constexpr int kBarWidth = 70;
constexpr int kBarHeight = 14;

// The range comes before the value because QProgressBar ignores a value outside its range:
// position 450 would be lost against the default 0 to 100.
std::unique_ptr<QProgressBar> s_makeBar(UINT id, double progress)
{
    auto bar = std::make_unique<QProgressBar>();
    bar->setObjectName(QStringLiteral("KitProgress%1").arg(id));
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedSize(kBarWidth, kBarHeight);
    bar->setValue(CToolbarProgress::s_barPosition(progress));
    return bar;
}

} // namespace

CToolbarProgress::CToolbarProgress(UINT cancelCommand, UINT cancelIcon)
    : m_cancelCommand(cancelCommand), m_cancelIcon(cancelIcon)
{
}

CToolbarProgress::~CToolbarProgress() = default;

// 0.4567 gives 456 and the hidden value -1 gives 0. A value above 1 gives more than 1000, which
// QProgressBar ignores, so the bar keeps its position.
int CToolbarProgress::s_barPosition(double progress)
{
    return int(std::max(0.0, progress) * 1000.0);
}

bool CToolbarProgress::create(CXTPToolBar* bar)
{
    if (!bar || !bar->GetWidget())
        return false;
    auto drives = s_makeBar(kProgressDrivesBarId, m_drivesProgress);
    auto folder = s_makeBar(kProgressFolderBarId, m_folderProgress);
    // The observers are taken before ownership moves to the custom controls below; as QPointers
    // they turn null when the widgets are destroyed.
    m_drivesBar = drives.get();
    m_folderBar = folder.get();

    CXTPControls* controls = bar->GetControls();
    CXTPControl* folderCaption =
        controls->Add(xtpControlLabel, kProgressFolderCaptionId,
                      translate(KORVANE_KEY("ID_PROGRESS_TXT_FOLDER")));
    folderCaption->SetItemDefault(true);
    CXTPControl* folderHost = controls->Add(xtpControlCustom, kProgressFolderBarId);
    folderHost->SetCustomWidget(std::move(folder));
    CXTPControl* drivesCaption =
        controls->Add(xtpControlLabel, kProgressDrivesCaptionId,
                      translate(KORVANE_KEY("ID_PROGRESS_TXT_DRIVES")));
    drivesCaption->SetItemDefault(true);
    CXTPControl* drivesHost = controls->Add(xtpControlCustom, kProgressDrivesBarId);
    drivesHost->SetCustomWidget(std::move(drives));
    CXTPControl* cancel = controls->Add(xtpControlButton, m_cancelCommand);
    cancel->SetTooltip(translate(KORVANE_KEY("ID_PROGRESS_TXT_CANCEL")));

    // Must be set before the hooks run: overrides reach the controls through m_commandBar, and
    // updateControls does nothing until isCreated is true.
    m_commandBar = bar;
    createExtraControls();
    // An image manager the bar already has is kept; a new one is supplied before setIcons.
    if (!bar->GetImageManager())
        bar->SetImageManager(std::make_unique<CXTPImageManager>());
    setIcons();
    return updateControls();
}

void CToolbarProgress::createExtraControls() {}

bool CToolbarProgress::isCreated() const
{
    return m_commandBar && m_commandBar->GetWidget();
}

bool CToolbarProgress::updateControls()
{
    if (!isCreated())
        return false;
    const bool drivesShown = isDrivesProgressShown();
    const bool folderShown = isFolderProgressShown();
    CXTPControls* controls = m_commandBar->GetControls();
    auto show = [controls](UINT id, bool visible) {
        if (CXTPControl* control = controls->FindControl(id))
            control->SetVisible(visible);
    };
    show(kProgressDrivesBarId, drivesShown);
    show(kProgressDrivesCaptionId, drivesShown);
    show(kProgressFolderBarId, folderShown);
    show(kProgressFolderCaptionId, folderShown);
    // the first shown caption starts the group
    if (CXTPControl* caption = controls->FindControl(kProgressFolderCaptionId))
        caption->SetBeginGroup(folderShown);
    // With folder 0.3 and drives 0.5 only the folder caption starts a group; with folder at -1
    // that caption is hidden and this one takes over.
    if (CXTPControl* caption = controls->FindControl(kProgressDrivesCaptionId))
        caption->SetBeginGroup(!folderShown);
    show(m_cancelCommand, drivesShown || folderShown);
    updateExtraControls();
    // The layout is recalculated last, after the extra controls have also had their visibility
    // settled.
    if (m_commandBar->GetCommandBars())
        m_commandBar->GetCommandBars()->RecalcFrameLayout();
    m_commandBar->GetWidget()->update();
    return true;
}

void CToolbarProgress::setFolderProgress(double progress)
{
    m_folderProgress = progress;
    if (isCreated()) {
        if (m_folderBar)
            m_folderBar->setValue(s_barPosition(progress));
        // Needed on each change, since crossing zero shows or hides the bar, its caption and
        // possibly the cancel button.
        updateControls();
    }
}

void CToolbarProgress::setDrivesProgress(double progress)
{
    m_drivesProgress = progress;
    if (isCreated()) {
        if (m_drivesBar)
            m_drivesBar->setValue(s_barPosition(progress));
        updateControls();
    }
}

void CToolbarProgress::setIcons()
{
    const CommandIcon icons[] = {{m_cancelIcon, m_cancelCommand}};
    setCommandBarIcons(m_commandBar, icons, 1);
}

void CToolbarProgress::updateExtraControls() {}
