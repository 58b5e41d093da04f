// CKorvaneView::CImp: the analysis view's state and its three notify parts.
// The notify callbacks run on worker threads and only post registered messages
// to the view window; everything else runs on the user-interface thread.
#pragma once

#include "CKorvaneView.h"

#include <CAnalyzeThread.h>
#include <CAnalyzeThreadAllDrives.h>
#include <CBackForwardManager.h>
#include <CCacheUpdater.h>
#include <CKVDiskCache.h>

#include <QEvent>

#include <atomic>
#include <cstdint>

// A registered message as the workers post it: the kind of event in wParam and,
// for the folder scan's kinds, the scan's serial in lParam; no data (the
// user-interface thread reads everything from the thread objects).
class CRegisteredMessageEvent : public QEvent {
public:
    CRegisteredMessageEvent(UINT type, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(QEvent::Type(type)), m_wParam(wParam), m_lParam(lParam)
    {
    }
    std::uintptr_t wParam() const { return m_wParam; }
    std::intptr_t lParam() const { return m_lParam; }

private:
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// What a progress message of the view's workers says (its wParam): posted by
// the analysis threads, read by the view on the user-interface thread.
enum class ProgressMessageKind : std::uintptr_t {
    Progress = 1,
    Finished = 2,
    Canceled = 3,
    Started = 4,
    AllDrivesProgress = 5,
    AllDrivesFinished = 6,
    AllDrivesCanceled = 7,
};

class CKorvaneView::CImp : public CAnalyzeThread::INotify,
                           public CAnalyzeThreadAllDrives::INotify,
                           public CCacheUpdater::IChangeNotify {
public:
    explicit CImp(CKorvaneView& view);
    ~CImp() override;
    CImp(const CImp&) = delete;
    CImp& operator=(const CImp&) = delete;

    // CAnalyzeThread::INotify (worker thread)
    void onProgress(float progress) override;
    void onFinished() override;
    void onCanceled() override;
    void onStarted() override;
    // CAnalyzeThreadAllDrives::INotify (worker thread)
    void onAllDrivesProgress(float progress) override;
    void onAllDrivesFinished() override;
    void onAllDrivesCanceled() override;
    // CCacheUpdater::IChangeNotify (updater thread)
    void onCacheChanged() override;

    virtual void updateViews(bool lockAll);
    virtual void showData(CAnalyzeManager& analysis);
    virtual void synchroView(const CString& path);
    virtual void navigateUp(const CString& path);
    virtual CConfiguration* getConfiguration() const;

    bool navigate(const CString& path, bool addToHistory, bool useLocalCache);
    void setData(CAnalyzeManager& analysis);
    // serial: the folder scan the message comes from (ignored for the all-drives kinds).
    void onAnalyzeProgressMessage(ProgressMessageKind kind, std::intptr_t serial);
    void onCacheChangedMessage();
    // The window goes: no more posts, no receiver left in the updater, no worker running.
    void shutdown();

    IKorvaneView_Layouts* m_layouts = nullptr;
    const float m_progressIntervalSeconds = 0.1f;
    std::uint32_t m_lastProgressPost; // worker thread only
    CAnalyzeThread m_analyzeThread;
    CKorvaneView& m_view;
    CKorvaneView::CEvents* m_events = nullptr;
    std::function<void()> m_onScanActivity;
    IResultsView* m_results = nullptr;
    CConfiguration* m_hostConfiguration = nullptr;
    CBackForwardManager m_history;
    bool m_usesLocalCache = false;
    CKVDiskCache m_localCache;
    float m_lastShownPercentage = -1.0f;
    bool m_isUpdating = false;
    CAnalyzeThreadAllDrives m_allDrivesThread;
    CString m_currentPath;
    CString m_previousPath;
    bool m_showsPartialData = false;
    bool m_isHostMode = false;

private:
    void _post(UINT type, std::uintptr_t wParam, std::intptr_t lParam = 0);
    // A folder scan's message, stamped with the serial of the scan the worker runs.
    void _postScan(ProgressMessageKind kind);
    // A message of the all-drives scan.
    void _postProgress(ProgressMessageKind kind);
    void _resumeAllDrivesIfPaused();
    void _resumeUpdater();
    CCacheUpdater* _activeUpdater() const;

    std::atomic<bool> m_isWindowAlive{true};     // cleared before the window goes
    // The folder scan the worker runs: counted up by each navigation before its
    // worker starts, once the previous worker has left (read by the worker).
    std::atomic<std::intptr_t> m_scanSerial{0};
    CCacheUpdater* m_notifiedUpdater = nullptr;  // the updater that holds us as its receiver
    CCacheUpdater* m_pausedUpdater = nullptr;    // paused by a scan's start, until its end
    std::unique_ptr<CConfiguration> m_ownFallback; // only without a module object (tests)
};
