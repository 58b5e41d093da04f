// IResultsView: what the analysis view needs of the result pages (summary,
// contents, largest folders, largest files): it hands them every analysis it
// shows and hears back what the user asks there. User-interface thread only.
#pragma once

#include <CString.h>

#include <memory>

class CAnalyzeManager;
class CAnalyzeThreadAllDrives;
class CConfiguration;

class IResultsView {
public:
    // The user's requests on the pages, implemented by the analysis view.
    class CViewEvents {
    public:
        virtual ~CViewEvents() = default;
        virtual void navigateTo(const CString& path) = 0;
        virtual void navigateBack() = 0;
        virtual void navigateUp() = 0;
        virtual void navigateForward() = 0;
        virtual void refreshWithLocalCache() = 0;
        virtual void refresh() = 0;
        virtual void cancel() = 0;
        virtual void delayCacheNotify(float seconds) = 0;
        virtual void suppressCacheNotify(bool suppress) = 0;
    };

    virtual ~IResultsView() = default;
    // Rebuilds the pages from the analysis (partial while a scan runs); called
    // with the analysis lock held, so the pages copy what they keep.
    virtual void update(CAnalyzeManager& analysis, bool redraw, bool isInProgress) = 0;
    virtual void setConfiguration(CConfiguration* configuration) = 0;
    virtual void setEvents(std::unique_ptr<CViewEvents> events) = 0;
    virtual void setAllDrivesThread(CAnalyzeThreadAllDrives* thread) = 0;
    virtual void setHostMode(bool hostMode) = 0;
    virtual CString getSelectionPath() = 0;
    virtual void deleteSelection() = 0;
};
