// CKorvaneView: the hidden window of the control frame that drives every
// analysis the control shows: it turns a navigation into a scan or a cache
// answer, carries the workers' notifications to the user-interface thread as
// registered messages, refreshes the result pages, merges fresh results into
// the main cache and follows changes on disk. User-interface thread only.
#pragma once

#include <CString.h>
#include <WinTypes.h>

#include <QWidget>

#include <functional>
#include <memory>

class CAnalyzeManager;
class CAnalyzeThread;
class CAnalyzeThreadAllDrives;
class CBackForwardManager;
class CConfiguration;
class CKVDiskCache;
class IKorvaneView_Layouts;
class IResultsView;

class CKorvaneView : public QWidget {
public:
    // What the view reports to the control (and through it to the host).
    class CEvents {
    public:
        virtual ~CEvents() = default;
        virtual void OnAnalyzeInProgress(double progress) = 0;
        virtual void OnAnalyzeStarted() = 0;
        virtual void OnAnalyzeFinished() = 0;
        virtual void OnAnalyzeCanceled() = 0;
        virtual void SynchroView(const CString& path) = 0; // empty: the drives overview
        virtual void OnAnalyzeAllDrivesInProgress(double progress) = 0;
        virtual void OnAnalyzeAllDrivesFinished() = 0;
        virtual void OnAnalyzeAllDrivesCanceled() = 0;
    };

    class CImp;

    explicit CKorvaneView(QWidget* parent = nullptr);
    // Withdraws from the cache updater and stops both workers, waiting for them.
    ~CKorvaneView() override;

    // Always true: a folder that cannot be read is reported by the scan itself.
    virtual bool navigate(const CString& path, bool addToHistory, bool useLocalCache);
    virtual void setEvents(CEvents* events);
    // Called (UI thread) whenever a running scan is heard from: a folder scan
    // started or moved on, the all-drives scan moved on.
    void setScanActivityHandler(std::function<void()> handler);
    virtual void setResultsView(IResultsView* results);
    virtual void setLayouts(IKorvaneView_Layouts* layouts);
    virtual CString getNavigatedPath() const;
    virtual CString getPathSelection();
    virtual void deleteSelection();
    virtual void refresh();
    // Command 203: the history's current path again, into the local cache, reported by SynchroView.
    virtual void refreshLocal();
    virtual void setConfiguration(CConfiguration* configuration);
    virtual void setConfigurationString(const CString& xml);
    virtual CString getConfigurationString() const;
    virtual void serializeCache(bool load);
    virtual void reloadConfiguration();
    virtual void updateViews();
    virtual bool startAnalyzeAllDrives();
    virtual void cancelAnalyzeAllDrives();
    virtual void pauseAnalyzeAllDrives(bool pause);
    virtual bool canBack() const;
    virtual bool canForward() const;
    virtual void navigateBack();
    virtual void navigateForward();
    // The parent of the shown path (reported by SynchroView).
    virtual void navigateUp();
    virtual void cancelAnalysis();
    virtual void cancelAnyAnalysis();
    virtual bool canFolderUp() const;
    virtual CAnalyzeThreadAllDrives* getAllDrivesThread();
    virtual bool isAnalyzeAllDrivesInProgress() const;
    virtual bool isAnalyzeInProgress() const;
    virtual void setData(CAnalyzeManager& analysis);
    virtual void applyConfiguration();
    virtual void setLayoutConfiguration(const CString& layout);
    virtual void setHostMode(bool hostMode);
    virtual void synchroView(const CString& path);
    // The analysis view's help topic (context 7) through the module's context help.
    virtual void showContextHelp();
    // The host's configuration when one was handed over, else the control's own.
    virtual CConfiguration* getConfiguration() const;
    // Stops everything that could still reach the window (its destruction does this too).
    void shutdown();

    CAnalyzeThread& analyzeThread();
    CBackForwardManager& history();
    CKVDiskCache& localCache();

    // The registered messages' event types.
    static UINT s_progressMessage();
    static UINT s_changesMessage();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<CImp> m_imp;
};
