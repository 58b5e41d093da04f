// CAnalyzeThreadAllDrives: scans every drive of the shared drive list (all but
// floppies) one after another at the lowest priority into a cache of its own, moves
// the finished trees into the main cache whenever the view's scan is idle, and
// reports overall progress. Owned by the view; notifications come on worker threads.
//
// Choices made for this system: without a main cache the run ends (with
// onAllDrivesFinished, the trees staying in the internal cache) instead of retrying
// every millisecond for ever. getLDF(null) gives the largest lists of all drives of
// the run; with a filter, those of the drive being scanned, recomputed from its
// partial tree (empty lists between drives). Either way the inner scan's manager
// and the internal cache stay locked, in that order, until releaseLDF.
#pragma once

#include "CAnalyzeManager.h"
#include "CExtThread.h"

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <list>
#include <memory>

class CAnalyzeThread;
class CFilter;
class CKVDiskCache;

class KV_EXPORT CAnalyzeThreadAllDrives : public CExtThread, public IProgress {
public:
    class INotify {
    public:
        virtual void onAllDrivesProgress(float progress) = 0;
        virtual void onAllDrivesFinished() = 0;
        virtual void onAllDrivesCanceled() = 0;

    protected:
        ~INotify() = default;
    };

    class CImp;

    CAnalyzeThreadAllDrives();
    ~CAnalyzeThreadAllDrives() override;

    void run() override;

    virtual void setMainThread(CAnalyzeThread& thread);
    virtual void setMainCache(CKVDiskCache& cache);
    virtual void setSmallFileSize(std::uint64_t size);
    virtual void setNotify(INotify* notify);
    virtual void pauseAnalyze(bool pause);
    virtual bool isPause() const;
    virtual const CAnalyzeManager& getAM() const;
    virtual const CAnalyzeManager& getLDF(CFilter* filter) const;
    virtual void releaseLDF();
    // An explicit list of root paths instead of the drive list (empty: the list).
    virtual void setDrives(const std::list<CString>& roots);
    virtual bool accessAndUpdateCache();
    virtual CKVDiskCache& _getInternalCache();

    float getProgress() override;

private:
    std::unique_ptr<CImp> m_imp;
};
