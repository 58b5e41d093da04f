// CBackForwardManager: the back/forward history of analysed paths behind the
// view's back, forward and refresh commands. Unlimited; user-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <deque>

class KV_EXPORT CBackForwardManager {
public:
    CBackForwardManager() = default;
    CBackForwardManager(const CBackForwardManager&) = default;
    CBackForwardManager& operator=(const CBackForwardManager&) = default;
    virtual ~CBackForwardManager() = default;

    // Appends path and empties the forward list, unless duplicates are off
    // and path equals the current one (byte-exact).
    virtual void addOperation(const CString& path);
    virtual CString getCurrentPath() const;  // empty when nothing was visited
    virtual void moveToBack();
    virtual void moveToForward();
    virtual bool canMoveToBack() const { return m_back.size() > 1; }
    virtual bool canMoveToForward() const { return !m_forward.empty(); }
    virtual void enableDuplicate(bool enable) { m_isDuplicateAllowed = enable; }

private:
    std::deque<CString> m_back;     // oldest first; the newest entry is the current path
    std::deque<CString> m_forward;  // left by moving back, the most recently left last
    bool m_isDuplicateAllowed = false;
};
