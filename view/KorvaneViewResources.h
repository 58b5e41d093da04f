// The control's own resources in the kit's tables: toolbar 112 with its
// command strings (status text and tooltip keys) and menu 219, whose first
// sub-menu is the layout menu. Registered by every frame before it builds its
// bars (registering again replaces the same entries). User-interface thread.
#pragma once

#include <WinTypes.h>

inline constexpr UINT kViewToolbarId = 112;
inline constexpr UINT kLayoutMenuId = 219;
inline constexpr UINT kLayoutCommandId = 144;
inline constexpr UINT kZoomCaptionCommandId = 242;
inline constexpr UINT kSpacerCommandId = 243;

void registerKorvaneViewResources();
