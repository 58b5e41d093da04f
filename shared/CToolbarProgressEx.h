// CToolbarProgressEx: the progress toolbar of a docking pane's tab row: the
// progress controls plus a refresh button (command 203) that shows only while
// no folder scan runs. User-interface thread.
#pragma once

#include "CToolbarProgress.h"

inline constexpr UINT kRefreshCommandId = 203;
inline constexpr UINT kRefreshIconId = 241;

class CToolbarProgressEx : public CToolbarProgress {
public:
    using CToolbarProgress::CToolbarProgress;
    ~CToolbarProgressEx() override = default;

    void createExtraControls() override;
    void setIcons() override;
    void updateExtraControls() override;
};
