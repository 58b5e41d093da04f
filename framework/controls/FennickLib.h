// FennickLib: the type library of the rich dialog controls of Fennick
// (Paneron/Fennick.so): the class and interface ids of every control and item
// class, and their script interfaces. Control interfaces derive from
// IDControl and add their own members after it; item interfaces derive from
// IDispatch. Each control's interface lives in a header of its own below
// (FennickComboBoxLib.h and the like), included here, so every control adds
// its declarations without touching another's. User-interface thread.
#pragma once

#include <framework/dialogs/PaneronLib.h>

inline constexpr GUID LIBID_FennickLib = KvGuid("{96188E4E-A018-4C9C-B8F3-DE080F2B10C6}");
inline constexpr GUID APPID_Fennick = KvGuid("{94187342-6078-4F21-8275-5E3E5A81C629}");

// ---- class ids, one per line in the order of the library's class table
inline constexpr CLSID CLSID_DCaptionBar = KvGuid("{E783FAF1-DAFD-43E0-838B-12B035FD8CBC}");
inline constexpr CLSID CLSID_DColorPicker = KvGuid("{CE21FFF5-F277-4E4C-BA45-9A0B435FA218}");
inline constexpr CLSID CLSID_DComboBox = KvGuid("{9BF031C8-E993-4839-A707-8D0B3B9F82AE}");
inline constexpr CLSID CLSID_ComboBoxItem = KvGuid("{F6ABA8F7-97E1-44B6-94DC-9790D238DC2E}");
inline constexpr CLSID CLSID_DHotKey = KvGuid("{9EED734F-F5FB-49F4-B3B1-BA1D855D069A}");
inline constexpr CLSID CLSID_DLink = KvGuid("{910B9949-26C9-4030-8F6B-6FD38B08AE2B}");
inline constexpr CLSID CLSID_DListView = KvGuid("{9F034D54-B62D-4207-84D6-20F87587719E}");
inline constexpr CLSID CLSID_ListViewItem = KvGuid("{88FF271D-6AD1-4B29-BE1E-15DB76AB2D6D}");
inline constexpr CLSID CLSID_DReportControl = KvGuid("{AAC60C1A-E299-439D-B478-E8BBB438B9B6}");
inline constexpr CLSID CLSID_ReportControlColumn = KvGuid("{FD930B02-BBA4-4E6E-B35B-06E70CAD8591}");
inline constexpr CLSID CLSID_ReportControlRow = KvGuid("{08033785-5612-4ACE-AE22-01B86EFE4076}");
inline constexpr CLSID CLSID_ReportControlItem = KvGuid("{96EC8CA4-4F5B-41E4-AD4B-81395B9ECE4F}");
inline constexpr CLSID CLSID_DShortcutBar = KvGuid("{22D8E117-79F6-4344-8DCD-3B9377E318FD}");
inline constexpr CLSID CLSID_ShortcutBarItem = KvGuid("{74354686-D78B-473A-B7C8-3D059D0B96D7}");
inline constexpr CLSID CLSID_ShortcutBarSubItem = KvGuid("{788032C1-1529-43B5-B5D8-43FDD27D6691}");
inline constexpr CLSID CLSID_DStatusBar = KvGuid("{84E3D87C-1365-4B2E-8D0C-E9DC48554350}");
inline constexpr CLSID CLSID_StatusBarItem = KvGuid("{536C3260-A383-4183-A125-C5022570C509}");
inline constexpr CLSID CLSID_DTaskPanel = KvGuid("{A8212E7E-C9DF-402E-A933-3E7162DB7013}");
inline constexpr CLSID CLSID_TaskPanelCategory = KvGuid("{6989725A-2780-4FE2-B33B-498A4B5B84AE}");
inline constexpr CLSID CLSID_TaskPanelItem = KvGuid("{0C8E7962-4215-4D6D-BFB4-62F4CE8E48CF}");

// ---- interface ids (each interface is declared in its control's header)
KV_DEFINE_IID(IDCaptionBar, "54B18F19-654B-48F6-8EEC-597D1CBB4E8E")
KV_DEFINE_IID(IDColorPicker, "FEB0697B-FB9B-454D-A14D-3381B34AC7C9")
KV_DEFINE_IID(IDComboBox, "1D95AB7D-6719-4541-9F8A-06965F95DD74")
KV_DEFINE_IID(IComboBoxItem, "9338CCE2-4E95-46DC-AE5D-D5B95ADEEF71")
KV_DEFINE_IID(IDHotKey, "B26AB989-6481-40B4-9188-D7631BFEE673")
KV_DEFINE_IID(IDLink, "B9816699-9A3F-4023-B142-B58784CF7CEC")
KV_DEFINE_IID(IDListView, "980899CA-26F6-406F-A1F3-5A2F98CC67DF")
KV_DEFINE_IID(IListViewItem, "FD5C0517-1DDC-48AE-B7FE-EDD5E3F67170")
KV_DEFINE_IID(IDReportControl, "70E6F03C-0D8D-4141-A61D-790DD1896363")
KV_DEFINE_IID(IReportControlColumn, "4E9D72C4-C55D-4814-A483-96E453E43977")
KV_DEFINE_IID(IReportControlRow, "AF8C2356-720B-4CBB-9412-9DA7842B6052")
KV_DEFINE_IID(IReportControlItem, "EEB64BB7-2972-43C3-AC8E-73673B7B345D")
KV_DEFINE_IID(IDShortcutBar, "5E038FD7-0A73-4EB4-AFE7-39AF249D3C41")
KV_DEFINE_IID(IShortcutBarItem, "7B0F1C41-69DD-4A9B-83DC-F1798361DD1C")
KV_DEFINE_IID(IShortcutBarSubItem, "D9FF5270-69D9-45C0-B27B-501CA609176A")
KV_DEFINE_IID(IDStatusBar, "D70A0B94-DFB8-4293-A8D3-4907594D10DB")
KV_DEFINE_IID(IStatusBarItem, "75D5CA22-DF27-4C3D-B32B-2132C6A69BEB")
KV_DEFINE_IID(IDTaskPanel, "4C8E6F68-6A05-476E-9CCF-7DAD5A86F2F2")
KV_DEFINE_IID(ITaskPanelCategory, "61925431-5550-4665-AA21-69F19F6F21E2")
KV_DEFINE_IID(ITaskPanelItem, "16353CE8-E128-436F-9B7A-0B08000A3906")

// ---- the controls' interfaces
#include "FennickCaptionBarLib.h"
#include "FennickColorPickerLib.h"
#include "FennickComboBoxLib.h"
#include "FennickHotKeyLib.h"
#include "FennickLinkLib.h"
#include "FennickListViewLib.h"
#include "FennickReportControlLib.h"
#include "FennickShortcutBarLib.h"
#include "FennickStatusBarLib.h"
#include "FennickTaskPanelLib.h"
