// KorvaneIds: the fixed numbers of the main program: its resources (menus,
// toolbars, icons, strings), command ids, the control and pane ids. Shared by
// the frame, the view host and the tests.
#pragma once

#include <KorvaneTranslationKey.h>
#include <WinTypes.h>

namespace korvane {

inline constexpr UINT IDR_MAINFRAME = 128;     // menu, accelerators, icon
inline constexpr UINT IDR_VIEW_TOOLBAR = 133;  // chart, page and zoom controls (kept hidden)
inline constexpr UINT IDR_ADDRESS_TOOLBAR = 170;
inline constexpr UINT IDR_TOOLS_TOOLBAR = 116;
inline constexpr UINT IDR_LAYOUT_MENU = 173;
inline constexpr UINT IDI_MENU_OPTIONS = 138;
inline constexpr UINT IDI_CANCEL = 171;
inline constexpr UINT IDS_OLE_INIT_FAILED = 100;
inline constexpr UINT IDS_APP_TITLE = 57344;

inline constexpr UINT ID_VIEW_CONTROL = 273;
inline constexpr UINT ID_STATUS_BAR = 59393;
inline constexpr UINT ID_TREE_PANE = 4001;
inline constexpr UINT ID_IDLE_MESSAGE = 57345;

// Commands.
inline constexpr UINT ID_OPTIONS = 139;
inline constexpr UINT ID_OPTIONS_PAGE4 = 108;
inline constexpr UINT ID_OPTIONS_PAGE2 = 113;
inline constexpr UINT ID_OPTIONS_PAGE5 = 142;
inline constexpr UINT ID_OPTIONS_PAGE3 = 156;
inline constexpr UINT kOptionsPage6 = 154; // an image of toolbar 128 without a command of its own
inline constexpr UINT ID_WEBSITE = 110;
inline constexpr UINT ID_CANCEL_ANALYSIS = 115;
inline constexpr UINT ID_CANCEL_ALL_DRIVES = 160;
inline constexpr UINT ID_TREE_PANE_SWITCH = 1049;
inline constexpr UINT ID_NAVIGATE_BACK = 32801;
inline constexpr UINT ID_NAVIGATE_FORWARD = 32802;
inline constexpr UINT ID_NAVIGATE_REFRESH = 32803;
inline constexpr UINT ID_NAVIGATE_UP = 32804;
inline constexpr UINT ID_RESCAN_ALL_DRIVES = 1078;
inline constexpr UINT ID_RESCAN_FOLDER = 1079;
inline constexpr UINT ID_CLOSE_REQUEST = 180;
inline constexpr UINT ID_DELETE_SELECTION = 181;
inline constexpr UINT ID_EMPTY_TRASH = 182;
inline constexpr UINT ID_DISK_CLEANUP = 183;
inline constexpr UINT ID_PROGRAMS = 184;
inline constexpr UINT ID_TOOLS_TOOLBAR_SWITCH = 116;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_STATUS_BAR_SWITCH = 59393;
inline constexpr UINT ID_CUSTOMIZE = 35001;

// Help: the data of a help request that asks for one topic.
inline constexpr UINT HH_HELP_CONTEXT = 15;

// Controls of the view toolbar.
inline constexpr UINT ID_LAYOUT_BUTTON = 1056;
inline constexpr UINT ID_ZOOM_SLIDER = 1074;
inline constexpr UINT ID_ZOOM_CAPTION = 1075;
inline constexpr UINT ID_ZOOM_DEFAULT = 1076;
inline constexpr UINT ID_SPACER = 1077;
inline constexpr UINT ID_ZOOM_FIT = 1053;

} // namespace korvane

