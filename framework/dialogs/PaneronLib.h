// PaneronLib: the interfaces of the scripted dialog runtime that its control
// libraries share: the control contract IDControl, the engine as controls see
// it (IDEngine), item collections with their events, the containers' own
// interfaces, the dialog element wrapper and the dialog host a window gives the
// engine. Every object here lives on the user-interface thread.
#pragma once

#include <CString.h>
#include <com/Com.h>

#include <cstdint>

class QWidget;
class XmlNode;

// A pointer-sized integer of the runtime's interfaces (window handles travel in it).
using LONG_PTR = std::intptr_t;

inline constexpr GUID LIBID_PaneronLib = KvGuid("{6E2FB59F-FBFC-4D31-A088-9D6AC023D191}");
inline constexpr CLSID CLSID_DMFCEngine = KvGuid("{ABD76303-0252-4057-8095-4C21B4B074CE}");
inline constexpr CLSID CLSID_ControlItems = KvGuid("{43D72C6A-6D73-481E-93C9-3869B68BA01A}");
inline constexpr CLSID CLSID_ControlItem = KvGuid("{0BDE85D0-F8D3-4881-A873-98FADD35CB1E}");
inline constexpr CLSID CLSID_DPanel = KvGuid("{9E75E785-0BAA-43B5-A507-83A0AD7446F9}");
inline constexpr CLSID CLSID_DLayoutPanel = KvGuid("{7111842A-5284-4C5D-A59E-B1FC2323EDDE}");
inline constexpr CLSID CLSID_DTabCtrl = KvGuid("{03F239C4-F4EE-49AC-B344-A62B7DCD0E27}");
inline constexpr CLSID CLSID_TabCtrlItem = KvGuid("{82498EB9-E86A-4D97-B0EE-F16EF4D80979}");
inline constexpr CLSID CLSID_DActiveX = KvGuid("{C281DE81-F182-46B0-B9B9-FC0B777AB334}");
inline constexpr IID DIID__IControlItemsEvents = KvGuid("{FEE9A98E-44F8-41F1-BEDB-9764237A8BBC}");
inline constexpr IID DIID_IControlItem = KvGuid("{2F1224E6-E08C-402F-860F-EE8DA11BBCAB}");

// The module names of the runtime's libraries for the object loader.
inline constexpr const char16_t* kPaneronModule = u"Paneron\\Paneron.dll";
inline constexpr const char16_t* kFennickModule = u"Paneron\\Fennick";
inline constexpr const char16_t* kFennickSimpleModule = u"Paneron\\FennickSimple";

enum tagEDockStyle : LONG { DockBottom = 1, DockFill = 2, DockLeft = 3, DockNone = 4, DockRight = 5, DockTop = 6 };
enum tagEHorizontalAlign : LONG { HorzAlignNone = 0, HorzAlignLeft = 1, HorzAlignCenter = 2, HorzAlignRight = 3 };
enum tagEVerticalAlign : LONG { VertAlignNone = 0, VertAlignTop = 1, VertAlignCenter = 2, VertAlignBottom = 3 };
enum tagEPanelStyle : LONG { PanelSimple = 1, PanelGroup = 2 };
enum tagEControlFlow : LONG { ControlFlowHorizontal = 0, ControlFlowVertical = 1 };

// ---- the control contract

KV_DEFINE_IID(IDControl, "0D093004-B404-47A0-9A72-4A1E5D4EEF87")
struct IDControl : IDispatch {
    virtual HRESULT get_name(BSTR* out) = 0;
    // The control's window as a window handle of the handle table (0: none).
    virtual HRESULT get_element(LONG_PTR* out) = 0;
    // Kept for the slot order; a window is never handed over as a number, so this refuses.
    virtual HRESULT put_element(LONG_PTR value) = 0;
    virtual HRESULT get_enabled(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_enabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_type(BSTR* out) = 0;
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    // descriptor: the control's element (IDialogElement), or null.
    virtual HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) = 0;
    virtual HRESULT SetEngine(IDispatch* scriptEngine) = 0;
    virtual HRESULT get_parent(IDControl** out) = 0;
    virtual HRESULT OnClick() = 0;
    virtual HRESULT get_visible(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dock(tagEDockStyle* out) = 0;
    virtual HRESULT put_dock(tagEDockStyle value) = 0;
    virtual HRESULT Pack(VARIANT_BOOL bResize) = 0;
    virtual HRESULT AddControl(IDControl* child) = 0;
    virtual HRESULT get_tag(BSTR* out) = 0;
    virtual HRESULT put_tag(BSTR value) = 0;
    virtual HRESULT get_focused(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_focused(VARIANT_BOOL value) = 0;
    virtual HRESULT get_tabStop(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_tabStop(VARIANT_BOOL value) = 0;
    virtual HRESULT get_left(int* out) = 0;
    virtual HRESULT put_left(int value) = 0;
    virtual HRESULT get_top(int* out) = 0;
    virtual HRESULT put_top(int value) = 0;
    virtual HRESULT get_right(int* out) = 0;
    virtual HRESULT put_right(int value) = 0;
    virtual HRESULT get_bottom(int* out) = 0;
    virtual HRESULT put_bottom(int value) = 0;
    virtual HRESULT get_width(int* out) = 0;
    virtual HRESULT put_width(int value) = 0;
    virtual HRESULT get_height(int* out) = 0;
    virtual HRESULT put_height(int value) = 0;
    virtual HRESULT get_tabIndex(int* out) = 0;
    virtual HRESULT put_tabIndex(int value) = 0;
    virtual HRESULT BindEvents(IDispatch* descriptor) = 0;
    virtual HRESULT SetRect(int left, int top, int right, int bottom) = 0;
    virtual HRESULT SetSize(int width, int height) = 0;
    virtual HRESULT UpdateTheme() = 0;
    virtual HRESULT get_children(IDispatch** out) = 0;
    virtual HRESULT CleanUp() = 0;
    virtual HRESULT OnCommand(UINT cmdID, VARIANT_BOOL* pbHandled) = 0;
    virtual HRESULT get_noIntegralHeight(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_noIntegralHeight(VARIANT_BOOL value) = 0;
    virtual HRESULT get_noIntegralWidth(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_noIntegralWidth(VARIANT_BOOL value) = 0;
    virtual HRESULT OnNotify(UINT notifID, UINT* pResult, VARIANT_BOOL* pbHandled) = 0;

protected:
    ~IDControl() = default;
};

// The script members of IDControl, for the tables of every interface derived
// from it (`element` is readable only).
#define KV_IDCONTROL_DISP_MEMBERS()                                                                                \
    KV_DISP_PROPGET(1, "name", get_name)                                                                           \
    KV_DISP_PROPGET(2, "element", get_element)                                                                     \
    KV_DISP_PROPGET(3, "enabled", get_enabled)                                                                     \
    KV_DISP_PROPPUT(3, "enabled", put_enabled)                                                                     \
    KV_DISP_PROPGET(4, "type", get_type)                                                                           \
    KV_DISP_PROPGET(5, "text", get_text)                                                                           \
    KV_DISP_PROPPUT(5, "text", put_text)                                                                           \
    KV_DISP_METHOD(6, "Create", Create)                                                                            \
    KV_DISP_METHOD(7, "SetEngine", SetEngine)                                                                      \
    KV_DISP_PROPGET(8, "parent", get_parent)                                                                       \
    KV_DISP_METHOD(9, "OnClick", OnClick)                                                                          \
    KV_DISP_PROPGET(10, "visible", get_visible)                                                                    \
    KV_DISP_PROPPUT(10, "visible", put_visible)                                                                    \
    KV_DISP_PROPGET(11, "dock", get_dock)                                                                          \
    KV_DISP_PROPPUT(11, "dock", put_dock)                                                                          \
    KV_DISP_METHOD(12, "Pack", Pack)                                                                               \
    KV_DISP_METHOD(13, "AddControl", AddControl)                                                                   \
    KV_DISP_PROPGET(14, "tag", get_tag)                                                                            \
    KV_DISP_PROPPUT(14, "tag", put_tag)                                                                            \
    KV_DISP_PROPGET(15, "focused", get_focused)                                                                    \
    KV_DISP_PROPPUT(15, "focused", put_focused)                                                                    \
    KV_DISP_PROPGET(16, "tabStop", get_tabStop)                                                                    \
    KV_DISP_PROPPUT(16, "tabStop", put_tabStop)                                                                    \
    KV_DISP_PROPGET(17, "left", get_left)                                                                          \
    KV_DISP_PROPPUT(17, "left", put_left)                                                                          \
    KV_DISP_PROPGET(18, "top", get_top)                                                                            \
    KV_DISP_PROPPUT(18, "top", put_top)                                                                            \
    KV_DISP_PROPGET(19, "right", get_right)                                                                        \
    KV_DISP_PROPPUT(19, "right", put_right)                                                                        \
    KV_DISP_PROPGET(20, "bottom", get_bottom)                                                                      \
    KV_DISP_PROPPUT(20, "bottom", put_bottom)                                                                      \
    KV_DISP_PROPGET(21, "width", get_width)                                                                        \
    KV_DISP_PROPPUT(21, "width", put_width)                                                                        \
    KV_DISP_PROPGET(22, "height", get_height)                                                                      \
    KV_DISP_PROPPUT(22, "height", put_height)                                                                      \
    KV_DISP_PROPGET(23, "tabIndex", get_tabIndex)                                                                  \
    KV_DISP_PROPPUT(23, "tabIndex", put_tabIndex)                                                                  \
    KV_DISP_METHOD(24, "BindEvents", BindEvents)                                                                   \
    KV_DISP_METHOD(25, "SetRect", SetRect)                                                                         \
    KV_DISP_METHOD(26, "SetSize", SetSize)                                                                         \
    KV_DISP_METHOD(27, "UpdateTheme", UpdateTheme)                                                                 \
    KV_DISP_PROPGET(28, "children", get_children)                                                                  \
    KV_DISP_METHOD(29, "CleanUp", CleanUp)                                                                         \
    KV_DISP_METHOD(30, "OnCommand", OnCommand)                                                                     \
    KV_DISP_PROPGET(31, "noIntegralHeight", get_noIntegralHeight)                                                  \
    KV_DISP_PROPPUT(31, "noIntegralHeight", put_noIntegralHeight)                                                  \
    KV_DISP_PROPGET(32, "noIntegralWidth", get_noIntegralWidth)                                                    \
    KV_DISP_PROPPUT(32, "noIntegralWidth", put_noIntegralWidth)                                                    \
    KV_DISP_METHOD(33, "OnNotify", OnNotify, KvNoRetval{})

KV_BEGIN_DISPATCH_TABLE(IDControl)
    KV_IDCONTROL_DISP_MEMBERS()
KV_END_DISPATCH_TABLE()

// ---- the flow panel (the layout panel answers the same members)

KV_DEFINE_IID(IDPanel, "1E8B5E90-BF1C-4D52-920F-F6BF2E8F8373")
struct IDPanel : IDControl {
    virtual HRESULT get_HorizontalAlign(tagEHorizontalAlign* out) = 0;
    virtual HRESULT put_HorizontalAlign(tagEHorizontalAlign value) = 0;
    virtual HRESULT get_HorizontalPadding(UINT* out) = 0;
    virtual HRESULT put_HorizontalPadding(UINT value) = 0;
    virtual HRESULT get_VerticalAlign(tagEVerticalAlign* out) = 0;
    virtual HRESULT put_VerticalAlign(tagEVerticalAlign value) = 0;
    virtual HRESULT get_VerticalPadding(UINT* out) = 0;
    virtual HRESULT put_VerticalPadding(UINT value) = 0;
    virtual HRESULT get_PanelStyle(tagEPanelStyle* out) = 0;
    virtual HRESULT put_PanelStyle(tagEPanelStyle value) = 0;
    virtual HRESULT get_VerticalSpacing(LONG* out) = 0;
    virtual HRESULT put_VerticalSpacing(LONG value) = 0;
    virtual HRESULT get_HorizontalSpacing(LONG* out) = 0;
    virtual HRESULT put_HorizontalSpacing(LONG value) = 0;
    virtual HRESULT get_ControlFlow(tagEControlFlow* out) = 0;
    virtual HRESULT put_ControlFlow(tagEControlFlow value) = 0;
    virtual HRESULT DisableZOrder(VARIANT_BOOL newVal) = 0;

protected:
    ~IDPanel() = default;
};

#define KV_IDPANEL_DISP_MEMBERS()                                                                                  \
    KV_DISP_PROPGET(50, "HorizontalAlign", get_HorizontalAlign)                                                    \
    KV_DISP_PROPPUT(50, "HorizontalAlign", put_HorizontalAlign)                                                    \
    KV_DISP_PROPGET(51, "HorizontalPadding", get_HorizontalPadding)                                                \
    KV_DISP_PROPPUT(51, "HorizontalPadding", put_HorizontalPadding)                                                \
    KV_DISP_PROPGET(52, "VerticalAlign", get_VerticalAlign)                                                        \
    KV_DISP_PROPPUT(52, "VerticalAlign", put_VerticalAlign)                                                        \
    KV_DISP_PROPGET(53, "VerticalPadding", get_VerticalPadding)                                                    \
    KV_DISP_PROPPUT(53, "VerticalPadding", put_VerticalPadding)                                                    \
    KV_DISP_PROPGET(54, "PanelStyle", get_PanelStyle)                                                              \
    KV_DISP_PROPPUT(54, "PanelStyle", put_PanelStyle)                                                              \
    KV_DISP_PROPGET(55, "VerticalSpacing", get_VerticalSpacing)                                                    \
    KV_DISP_PROPPUT(55, "VerticalSpacing", put_VerticalSpacing)                                                    \
    KV_DISP_PROPGET(56, "HorizontalSpacing", get_HorizontalSpacing)                                                \
    KV_DISP_PROPPUT(56, "HorizontalSpacing", put_HorizontalSpacing)                                                \
    KV_DISP_PROPGET(57, "ControlFlow", get_ControlFlow)                                                            \
    KV_DISP_PROPPUT(57, "ControlFlow", put_ControlFlow)                                                            \
    KV_DISP_METHOD(58, "DisableZOrder", DisableZOrder)

KV_BEGIN_DISPATCH_TABLE(IDPanel)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_IDPANEL_DISP_MEMBERS()
KV_END_DISPATCH_TABLE()

// ---- the ActiveX host

KV_DEFINE_IID(IDActiveX, "C687025F-5845-42A7-956B-A6CC8FAA5FEA")
struct IDActiveX : IDControl {
    // The hosted control's own automation object; S_FALSE when nothing is hosted.
    virtual HRESULT get_Object(IDispatch** out) = 0;

protected:
    ~IDActiveX() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDActiveX)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(51, "Object", get_Object)
KV_END_DISPATCH_TABLE()

// The docking layout panel answers IDPanel's members under an id of its own.
inline constexpr IID IID_IDLayoutPanel = KvGuid("{F4CC7361-A5B0-4EC1-8C93-58334D756B3E}");

// ---- the tab control and its tabs

KV_DEFINE_IID(IDTabCtrl, "903E02AB-0EC8-4383-9A1C-E3D4EB75323A")
struct IDTabCtrl : IDControl {
    virtual HRESULT get_items(IDispatch** out) = 0;
    // Shows page nIndex only, then calls the bound OnTabChange handler.
    virtual HRESULT OnTabChange(LONG nIndex) = 0;
    virtual HRESULT SetOnTabChange(IDispatch* handler) = 0;
    // Asks the bound OnTabChanging handler whether the current tab nIndex may change.
    virtual HRESULT OnTabChanging(LONG nIndex, VARIANT_BOOL* allow) = 0;
    virtual HRESULT SetOnTabChanging(IDispatch* handler) = 0;
    virtual HRESULT get_selected(LONG* out) = 0;
    virtual HRESULT put_selected(LONG value) = 0;

protected:
    ~IDTabCtrl() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDTabCtrl)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_PROPGET(100, "items", get_items)
    KV_DISP_METHOD(101, "OnTabChange", OnTabChange)
    KV_DISP_METHOD(102, "SetOnTabChange", SetOnTabChange)
    KV_DISP_METHOD(103, "OnTabChanging", OnTabChanging)
    KV_DISP_METHOD(104, "SetOnTabChanging", SetOnTabChanging)
    KV_DISP_PROPGET(105, "selected", get_selected)
    KV_DISP_PROPPUT(105, "selected", put_selected)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(ITabCtrlItem, "9A588614-0BAF-43D0-8AB3-1075115DAB8D")
struct ITabCtrlItem : IDispatch {
    virtual HRESULT get_text(BSTR* out) = 0;
    virtual HRESULT put_text(BSTR value) = 0;
    virtual HRESULT get_index(LONG* out) = 0;
    virtual HRESULT put_index(LONG value) = 0;
    virtual HRESULT get_data(VARIANT* out) = 0;
    virtual HRESULT put_data(VARIANT value) = 0;

protected:
    ~ITabCtrlItem() = default;
};

KV_BEGIN_DISPATCH_TABLE(ITabCtrlItem)
    KV_DISP_PROPGET(331, "text", get_text)
    KV_DISP_PROPPUT(331, "text", put_text)
    KV_DISP_PROPGET(332, "index", get_index)
    KV_DISP_PROPPUT(332, "index", put_index)
    KV_DISP_PROPGET(334, "data", get_data)
    KV_DISP_PROPPUT(334, "data", put_data)
KV_END_DISPATCH_TABLE()

// ---- item collections

KV_DEFINE_IID(IControlItems, "20659D14-CB76-46BF-8574-A03717397B05")
struct IControlItems : IUnknown {
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT GetItem(LONG index, VARIANT* item) = 0;
    virtual HRESULT AddItem(VARIANT item) = 0;
    virtual HRESULT GetCount(LONG* count) = 0;

protected:
    ~IControlItems() = default;
};

// The events a collection fires to the control that owns it; params is a
// VT_ARRAY|VT_VARIANT of the script call's arguments, the last one first.
enum : DISPID { kItemsOnAddItem = 1, kItemsOnRemoveItem = 2, kItemsOnRemoveAll = 3, kItemsOnInsert = 4 };
KV_BEGIN_EVENT_TABLE(_IControlItemsEvents, DIID__IControlItemsEvents)
    KV_DISP_EVENT(1, "OnAddItem", VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF)
    KV_DISP_EVENT(2, "OnRemoveItem", VT_I4)
    KV_DISP_EVENT(3, "OnRemoveAll")
    KV_DISP_EVENT(4, "OnInsert", VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF)
KV_END_DISPATCH_TABLE()

// ---- the engine as controls see it

KV_DEFINE_IID(IDEngine, "447BA1DD-F4E7-41EA-BF24-A0BD7B964299")
struct IDEngine : IUnknown {
    virtual HRESULT GetControl(BSTR name, IDControl** out) = 0;
    virtual HRESULT CreateControl(BSTR type, VARIANT param, IDControl* parent, IDControl** ctl) = 0;
    virtual HRESULT CleanUp() = 0;
    // window: the host's token (an IDialogHost registered in the handle table);
    // document: the definition's path or its text as VT_BSTR.
    virtual HRESULT Initialize(LONG_PTR window, VARIANT document) = 0;
    virtual HRESULT MessageBox(BSTR text, BSTR caption, LONG type, LONG buttons, LONG* result) = 0;
    virtual HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) = 0;
    virtual HRESULT GetNamedItem(BSTR name, IDispatch** out) = 0;
    virtual HRESULT EnumNamedItems(IEnumString** out) = 0;
    virtual HRESULT GetRootPath(BSTR* out) = 0;
    virtual HRESULT SetRootPath(BSTR path) = 0;
    virtual HRESULT GetScriptEngine(IDispatch** out) = 0;
    virtual HRESULT get_vocabra(IDispatch** out) = 0;
    virtual HRESULT put_vocabra(IDispatch* table) = 0;
    virtual HRESULT SetTimer(UINT timer_id, LONG msc, VARIANT_BOOL bRunOnce, IDispatch* disp_handler) = 0;
    virtual HRESULT get_manager(IDispatch** out) = 0;
    virtual HRESULT put_manager(IDispatch* manager) = 0;
    virtual HRESULT get_resourcesManager(IDispatch** out) = 0;
    virtual HRESULT get_objectLoader(IDispatch** out) = 0;

protected:
    ~IDEngine() = default;
};

// What a dialog window calls on its engine besides IDEngine.
KV_DEFINE_IID(IDEngineWindowSide, "9C2B7E41-5A0D-4F38-B6E2-71D0C4A9E315")
struct IDEngineWindowSide : IUnknown {
    // A timer message of the host window that is not one of the window's own.
    virtual HRESULT OnTimer(UINT timerId) = 0;
    // The script's shutdown handler (never set: the engine has no shutdown service).
    virtual HRESULT GetShutdownHandler(IDispatch** out) = 0;
    virtual HRESULT OnDialogLoaded() = 0;

protected:
    ~IDEngineWindowSide() = default;
};

// Timer ids of the dialog window itself; scripts may not take them.
inline constexpr UINT kDialogWindowTimerIds[] = {1006, 1007};

// ---- a dialog definition's element as it crosses COM

KV_DEFINE_IID(IDialogElement, "3F5A1C02-8E47-4B9D-A1C6-5D2E9B07F4A8")
struct IDialogElement : IDispatch {
    // The element (a handle that keeps its document alive).
    virtual HRESULT GetNode(XmlNode* out) = 0;

protected:
    ~IDialogElement() = default;
};

// ---- the host window an engine runs in

// The dialog window (or a test's stand-in) registers itself in the handle
// table as exactly this type and hands the token to IDEngine::Initialize.
// Controls register through registerControl, never through a message that
// carries a pointer. The host outlives the engine's use of it: it calls the
// engine's CleanUp before it goes.
class IDialogHost {
public:
    // The host window's handle (a window handle of the handle table).
    virtual std::uint32_t windowHandle() = 0;
    virtual QWidget* widget() = 0;
    // The next child-window identifier (100 upward).
    virtual int nextCommandId() = 0;
    virtual void registerControl(IDControl* control, int commandId) = 0;
    // Closes the window once the current script call has returned.
    virtual void postClose() = 0;
    // A repeating window timer that calls the engine's OnTimer; false when refused.
    virtual bool startTimer(UINT timerId, int milliseconds) = 0;
    virtual void killTimer(UINT timerId) = 0;
    // The window's caption (script error reports name it).
    virtual CString caption() = 0;
    // The control of the definition's "Form" element (the window control).
    virtual HRESULT createWindowControl(IDControl** out) = 0;

protected:
    ~IDialogHost() = default;
};
