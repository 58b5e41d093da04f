// CAnalyzeThread: runs one analysis of one path on a worker thread and keeps its
// result for the user-interface thread, which configures it while idle, reads the
// managers under lockUnlock()/lockUnlockProgress()/lockUnlockAll() and is told
// what happens through INotify (called on the worker thread).
#pragma once

#include "CAnalyzeManager.h"
#include "CExtThread.h"

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <memory>

class CAnalyzeThreadAllDrives;
class CFilter;
class CKVDiskCache;
class ITranslateInterface;

// The difference mode's source: a scan cache to compare a path against, and the
// volumes of the snapshot. Nothing in the product implements it yet.
class KV_EXPORT CDrivesSnapshot {
public:
    virtual ~CDrivesSnapshot() = default;
    // The cache to compare path against, or null.
    virtual CKVDiskCache* getCompareCache(const CString& path) = 0;
    virtual void fillVolumeList(CVolumeInfoLst& volumes) = 0;
};

class KV_EXPORT CAnalyzeThread : public CExtThread {
public:
    class INotify {
    public:
        virtual void onProgress(float progress) = 0;
        virtual void onFinished() = 0;
        virtual void onCanceled() = 0;
        virtual void onStarted() = 0;

    protected:
        ~INotify() = default; // not deleted through this interface
    };

    class CImp;

    CAnalyzeThread();
    ~CAnalyzeThread() override; // stops the worker before the managers go

    void run() override;

    // Clears the pause; starts a scan of path unless one is running (the caller cancels first).
    virtual void startAnalyze(const CString& path);
    // Sets the stop flag (the scan's cancel variable) and waits until the worker has left.
    virtual void cancelAnalyze();
    virtual void pauseAnalyze(bool pause);
    virtual void setNotify(INotify* notify);
    virtual void setTranslateInterface(ITranslateInterface* translator);
    virtual void setFilters(const CFilter& filter);
    virtual void setDiskCache(CKVDiskCache* cache);
    virtual void setDiffCache(CDrivesSnapshot* snapshot);
    virtual void setSizeOfSmallFile(std::uint32_t size);
    virtual bool isWorking() const;
    virtual const CString& getAnalyzePath() const;
    // 1.0 when idle; otherwise the running scan's fraction done.
    virtual float getProgress() const;
    virtual CAnalyzeManager& getAnalyzeManager() const;
    virtual CAnalyzeManager& getDiffAnalyzeManager() const;
    virtual CAnalyzeManager& getInProgressAnalyzeManager() const;
    virtual void lockUnlockProgress(bool lock);
    virtual void lockUnlockAll(bool lock);
    // The thread's own lock, always taken before a manager's.
    virtual void lockUnlock(bool lock);
    virtual void waitForEndWork();
    // The result manager's scans add into, and its lists show, other's lists.
    virtual void assignLDF(CAnalyzeManager& other);
    virtual void assignAnalyzeAllDrives(CAnalyzeThreadAllDrives* thread);

private:
    std::unique_ptr<CImp> m_imp;
};
