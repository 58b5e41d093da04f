// CKorvaneViewCtrl: the analysis view control as a host embeds it: its
// dispinterface _DKorvaneView, its events _DKorvaneViewEvents, and its window
// (IQtControl), a child of the host's container. User-interface thread only.
#pragma once

#include "KorvaneViewIds.h"

#include <com/Com.h>
#include <com/QtControl.h>

#include "CKorvaneView.h"
#include "CMyFrame.h"

#include <QPointer>
#include <QWidget>

// Callers bound to the vtable rely on the order and signatures of these methods under this IID.
// Inserting, removing or reordering one shifts the slots that follow it, and a compiled host would
// then call the wrong method.
KV_DEFINE_IID(_DKorvaneView, "46DEE26D-33D5-495F-94DB-0BBC166B86A5")
struct _DKorvaneView : IDispatch {
    virtual HRESULT AboutBox() = 0;
    virtual HRESULT Navigate(BSTR path) = 0;
    virtual HRESULT SetConfiguration(LONG config) = 0;
    virtual HRESULT ConfigurationHasUpdated() = 0;
    virtual HRESULT LoadConfiguration(BSTR fileName) = 0;
    virtual HRESULT SetConfigurationString(BSTR xml) = 0;
    virtual HRESULT getConfigurationString(BSTR* xml) = 0;
    virtual HRESULT loadCache() = 0;
    virtual HRESULT saveCache() = 0;
    virtual HRESULT setInOmnivell(VARIANT_BOOL inOmnivell) = 0;
    virtual HRESULT StartAnalyzeAllDrives() = 0;
    virtual HRESULT CancelAnalyzeAllDrives() = 0;
    virtual HRESULT PauseAnalyzeAllDrives(VARIANT_BOOL pause) = 0;
    virtual HRESULT ApplyLayout(BSTR layout) = 0;
    virtual HRESULT ApplyPredefinedLayout(LONG layoutNumber) = 0;
    virtual HRESULT ApplyLayoutFromFile(BSTR file) = 0;
    virtual HRESULT StoreLayout(BSTR* outXml) = 0;
    virtual HRESULT StoreLayoutToFile(BSTR fileName) = 0;
    virtual HRESULT CanBack(VARIANT_BOOL* result) = 0;
    virtual HRESULT CanForward(VARIANT_BOOL* result) = 0;
    virtual HRESULT NavigateBack() = 0;
    virtual HRESULT NavigateForward() = 0;
    virtual HRESULT NavigateRefresh() = 0;
    virtual HRESULT CancelAnalysis() = 0;
    virtual HRESULT GetNavigatedPath(BSTR* path) = 0;
    virtual HRESULT NavigateFolderUp() = 0;
    virtual HRESULT CanFolderUp(VARIANT_BOOL* result) = 0;
    virtual HRESULT ActivatePage(LONG pageId) = 0;
    virtual HRESULT IsAnalyzeAllDrivesInProgress(VARIANT_BOOL* result) = 0;
    virtual HRESULT IsAnalyzeCurrentDriveInProgress(VARIANT_BOOL* result) = 0;
    virtual HRESULT GetPathSelection(BSTR* path) = 0;
    virtual HRESULT DeleteSelectedFileDirectory() = 0;

protected:
    // Protected and not virtual: outside code cannot delete a control through a pointer to this
    // interface, as its life is governed by its reference count.
    ~_DKorvaneView() = default;
};

// A late-bound host calls by these numbers, not by position, so a number stays with its method and
// a new method takes one that is free. They need not be consecutive: 2 to 4, 7 to 16, 18, 19 and
// 28 are not used here. -552 is the standard DISPID_ABOUTBOX, by which a container finds a
// control's About command.
KV_BEGIN_DISPATCH_TABLE(_DKorvaneView)
    KV_DISP_METHOD(-552, "AboutBox", AboutBox)
    KV_DISP_METHOD(1, "Navigate", Navigate)
    KV_DISP_METHOD(5, "SetConfiguration", SetConfiguration)
    KV_DISP_METHOD(6, "ConfigurationHasUpdated", ConfigurationHasUpdated)
    KV_DISP_METHOD(17, "LoadConfiguration", LoadConfiguration)
    KV_DISP_METHOD(20, "SetConfigurationString", SetConfigurationString)
    KV_DISP_METHOD(21, "getConfigurationString", getConfigurationString)
    KV_DISP_METHOD(22, "loadCache", loadCache)
    KV_DISP_METHOD(23, "saveCache", saveCache)
    KV_DISP_METHOD(24, "setInOmnivell", setInOmnivell)
    KV_DISP_METHOD(25, "StartAnalyzeAllDrives", StartAnalyzeAllDrives)
    KV_DISP_METHOD(26, "CancelAnalyzeAllDrives", CancelAnalyzeAllDrives)
    KV_DISP_METHOD(27, "PauseAnalyzeAllDrives", PauseAnalyzeAllDrives)
    KV_DISP_METHOD(29, "ApplyLayout", ApplyLayout)
    KV_DISP_METHOD(30, "ApplyPredefinedLayout", ApplyPredefinedLayout)
    KV_DISP_METHOD(31, "ApplyLayoutFromFile", ApplyLayoutFromFile)
    KV_DISP_METHOD(32, "StoreLayout", StoreLayout, KvNoRetval{})
    KV_DISP_METHOD(33, "StoreLayoutToFile", StoreLayoutToFile)
    KV_DISP_METHOD(34, "CanBack", CanBack)
    KV_DISP_METHOD(35, "CanForward", CanForward)
    KV_DISP_METHOD(36, "NavigateBack", NavigateBack)
    KV_DISP_METHOD(37, "NavigateForward", NavigateForward)
    KV_DISP_METHOD(38, "NavigateRefresh", NavigateRefresh)
    KV_DISP_METHOD(39, "CancelAnalysis", CancelAnalysis)
    KV_DISP_METHOD(40, "GetNavigatedPath", GetNavigatedPath)
    KV_DISP_METHOD(41, "NavigateFolderUp", NavigateFolderUp)
    KV_DISP_METHOD(42, "CanFolderUp", CanFolderUp)
    KV_DISP_METHOD(43, "ActivatePage", ActivatePage)
    KV_DISP_METHOD(44, "IsAnalyzeAllDrivesInProgress", IsAnalyzeAllDrivesInProgress)
    KV_DISP_METHOD(45, "IsAnalyzeCurrentDriveInProgress", IsAnalyzeCurrentDriveInProgress)
    KV_DISP_METHOD(46, "GetPathSelection", GetPathSelection)
    KV_DISP_METHOD(47, "DeleteSelectedFileDirectory", DeleteSelectedFileDirectory)
KV_END_DISPATCH_TABLE()

KV_BEGIN_EVENT_TABLE(_DKorvaneViewEvents, DIID__DKorvaneViewEvents)
    KV_DISP_EVENT(1, "OnAnalyzeInProgress", VT_R8)
    KV_DISP_EVENT(2, "OnAnalyzeStarted")
    KV_DISP_EVENT(3, "OnAnalyzeFinished")
    KV_DISP_EVENT(4, "OnAnalyzeCanceled")
    KV_DISP_EVENT(5, "SynchroView", VT_BSTR)
    KV_DISP_EVENT(6, "OnAnalyzeAllDrivesInProgress", VT_R8)
    KV_DISP_EVENT(7, "OnAnalyzeAllDrivesCanceled")
    KV_DISP_EVENT(8, "OnAnalyzeAllDrivesFinished")
KV_END_DISPATCH_TABLE()

class CKorvaneViewCtrl : public CComObjectRoot,
                         public CComCoClass<CKorvaneViewCtrl, &CLSID_KorvaneView>,
                         public IDispatchImpl<_DKorvaneView>,
                         public IQtControl,
                         public IConnectionPointContainerImpl<&DIID__DKorvaneViewEvents>,
                         public CKorvaneView::CEvents {
public:
    static const KvComClassInfo& _getClassInfo();

    // CKorvaneView::CEvents has no entry here: it is a plain C++ callback that onCreate() hands to
    // the view with setEvents() and onDestroy() takes back.
    BEGIN_COM_MAP(CKorvaneViewCtrl)
        COM_INTERFACE_ENTRY(_DKorvaneView)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IQtControl)
        KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    CKorvaneViewCtrl();
    // Calls DestroyControlWindow(), so a control released with its window still open is shut down
    // in order. Virtual calls made from a destructor stop at this class: an onDestroy() override
    // in a derived class does not run from here, so such a class has to destroy the window in its
    // own destructor.
    virtual ~CKorvaneViewCtrl();

    // _DKorvaneView (CKorvaneViewCtrlDispatch.cpp)
    HRESULT AboutBox() noexcept override;
    HRESULT Navigate(BSTR path) noexcept override;
    // The value is a typed token of the handle table for a CConfiguration of
    // this process; 0 only switches host mode on; any other value E_INVALIDARG.
    HRESULT SetConfiguration(LONG config) noexcept override;
    HRESULT ConfigurationHasUpdated() noexcept override;
    HRESULT LoadConfiguration(BSTR fileName) noexcept override;
    HRESULT SetConfigurationString(BSTR xml) noexcept override;
    HRESULT getConfigurationString(BSTR* xml) noexcept override;
    HRESULT loadCache() noexcept override;
    HRESULT saveCache() noexcept override;
    HRESULT setInOmnivell(VARIANT_BOOL inOmnivell) noexcept override;
    HRESULT StartAnalyzeAllDrives() noexcept override;
    HRESULT CancelAnalyzeAllDrives() noexcept override;
    HRESULT PauseAnalyzeAllDrives(VARIANT_BOOL pause) noexcept override;
    HRESULT ApplyLayout(BSTR layout) noexcept override;
    // The control itself applies layout 2 when its window is created, and layout 1 at the first
    // switch to the drives overview.
    HRESULT ApplyPredefinedLayout(LONG layoutNumber) noexcept override;
    HRESULT ApplyLayoutFromFile(BSTR file) noexcept override;
    HRESULT StoreLayout(BSTR* outXml) noexcept override;
    // Returns S_OK for an empty name or without a window, though nothing is written then, and
    // E_FAIL when the write itself fails.
    HRESULT StoreLayoutToFile(BSTR fileName) noexcept override;
    HRESULT CanBack(VARIANT_BOOL* result) noexcept override;
    HRESULT CanForward(VARIANT_BOOL* result) noexcept override;
    HRESULT NavigateBack() noexcept override;
    HRESULT NavigateForward() noexcept override;
    HRESULT NavigateRefresh() noexcept override;
    // Concerns the folder scan; the scan of all drives is ended by CancelAnalyzeAllDrives(). A
    // host should not expect OnAnalyzeCanceled inside this call: the worker's report is posted as
    // an event and arrives once the event loop handles it.
    HRESULT CancelAnalysis() noexcept override;
    HRESULT GetNavigatedPath(BSTR* path) noexcept override;
    HRESULT NavigateFolderUp() noexcept override;
    HRESULT CanFolderUp(VARIANT_BOOL* result) noexcept override;
    HRESULT ActivatePage(LONG pageId) noexcept override;
    HRESULT IsAnalyzeAllDrivesInProgress(VARIANT_BOOL* result) noexcept override;
    HRESULT IsAnalyzeCurrentDriveInProgress(VARIANT_BOOL* result) noexcept override;
    HRESULT GetPathSelection(BSTR* path) noexcept override;
    HRESULT DeleteSelectedFileDirectory() noexcept override;

    // CKorvaneView::CEvents: the progress displays move, then the host hears the event
    void OnAnalyzeInProgress(double progress) override;
    void OnAnalyzeStarted() override;
    void OnAnalyzeFinished() override;
    void OnAnalyzeCanceled() override;
    // The view reports a path it moved to by itself, such as a request from a result page or a
    // step up. The layout is matched to the path before the host is told.
    void SynchroView(const CString& path) override;
    void OnAnalyzeAllDrivesInProgress(double progress) override;
    void OnAnalyzeAllDrivesFinished() override;
    void OnAnalyzeAllDrivesCanceled() override;

    // Swaps the folder and the drives layout when navigation crosses between a folder and the
    // empty path, which is the drives overview. A second call for the same path changes nothing,
    // provided the stored layout has some text: the first call flips m_savedFolderLayout between
    // filled and empty, and the second then matches neither case.
    virtual void SwitchLayoutForPath(const CString& path);
    // Navigates to the empty path again, so that the overview is built anew from what is known by
    // now. Force skips the wait of 20 seconds, not the condition that the overview is the page
    // shown.
    virtual void RefreshDrivesOverview(bool force);

    // The inner frame while the window lives, else null.
    CMyFrame* frame() const { return m_frame; }

    // IQtControl
    HRESULT CreateControlWindow(HWND parent, HWND* window) noexcept override;
    // Returns S_FALSE when there is no window, so a repeated call does nothing. Otherwise
    // onDestroy() runs first, while the frame and the view still exist, and the window is deleted
    // afterwards.
    HRESULT DestroyControlWindow() noexcept override;
    HRESULT GetControlWindow(HWND* window) noexcept override;

    // The control's window while it lives, else null.
    QWidget* window() const { return m_window; }

protected:
    // Builds what lives inside the control's window once it exists.
    virtual void onCreate();
    // Runs while the window still exists, before it is destroyed.
    virtual void onDestroy();

private:
    // The module's progress displays leave the scans cancelled at destruction.
    void endProgressOfCancelledScans(bool folder, bool drives);

    // A QPointer, because the host's container may be deleted first and takes its child windows
    // with it: the pointer then turns null, and DestroyControlWindow() returns S_FALSE instead of
    // deleting the window a second time.
    QPointer<QWidget> m_window; // parented to the host's container
    QPointer<CMyFrame> m_frame; // a child of m_window
    bool m_isInOmnivell = false;
    CString m_savedFolderLayout; // the folder layout while the drives overview is shown
    CString m_drivesLayout;
};
