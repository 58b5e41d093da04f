// KorvaneViewIds: the fixed identities of the analysis view control library:
// its classes, ProgIDs, type library, dispinterface and event interface, and
// the registered message names. Included by the control and by its hosts.
#pragma once

#include <com/ComTypes.h>

inline constexpr CLSID CLSID_KorvaneView = KvGuid("{B74419F5-A7F0-4E75-9438-528B7661D321}");
inline constexpr CLSID CLSID_KorvaneViewPropPage = KvGuid("{C440E33F-02D2-4251-B76B-9AB705E628CE}");
inline constexpr GUID LIBID_KorvaneViewLib = KvGuid("{0B85A1E5-4A60-469C-869B-5DCD43307C96}");
inline constexpr IID DIID__DKorvaneView = KvGuid("{46DEE26D-33D5-495F-94DB-0BBC166B86A5}");
inline constexpr IID DIID__DKorvaneViewEvents = KvGuid("{5C9AAF33-7C73-4911-8CBB-D41EA211F0CB}");

inline constexpr const char* kKorvaneViewProgId = "KORVANEVIEW.KorvaneViewCtrl.1";
inline constexpr const char16_t* kKorvaneViewProgIdW = u"KORVANEVIEW.KorvaneViewCtrl.1";
inline constexpr const char* kKorvaneViewPropPageProgId = "KORVANEVI.KorvaneViPropPage.1";

// Type names of the registration (string resources 1 and 2 of the library).
inline constexpr const char* kKorvaneViewTypeName = "KorvaneView Control";
inline constexpr const char* kKorvaneViewPropPageTypeName = "KorvaneView Property Page";

inline constexpr const char* kMsgProgressName = "CKorvaneView::msg_progress";
inline constexpr const char* kMsgDirChangesName = "CKorvaneView_CImp_dir_changes_notify";
inline constexpr const char* kPublicEventsName = "Korvane_79B8AD69-91E7-41f4-8178-05526BB14BA4_PublicEvents";
