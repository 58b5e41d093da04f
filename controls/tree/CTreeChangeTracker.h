// CTreeChangeTracker: keeps the folder tree in step with the file system while
// its window lives: folders made, removed and renamed (inotify on the folders
// the tree shows, mounts, our own bus), and the refresh that compares a
// folder's present children with the tree's items. Changes are collected for
// a short while and applied as one burst: a change met again in the burst
// counts once, and a folder refreshed with its ancestor is refreshed once.
// User-interface thread only.
#pragma once

#include "CTreeViewNobra.h"

#include <shell/ChangeNotify.h>

#include <QTimer>

#include <unordered_set>
#include <vector>

class CTreeChangeTracker : public IShellChangeReceiver {
public:
    explicit CTreeChangeTracker(CTreeViewNobra& tree);
    ~CTreeChangeTracker() override;
    CTreeChangeTracker(const CTreeChangeTracker&) = delete;
    CTreeChangeTracker& operator=(const CTreeChangeTracker&) = delete;

    void onShellChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second) override;
    void onWatchesExhausted() override;

    void addFolderItem(PCIDLIST_ABSOLUTE list);
    void removeFolderItem(PCIDLIST_ABSOLUTE list);
    void renameFolderItem(PCIDLIST_ABSOLUTE oldList, PCIDLIST_ABSOLUTE newList);
    // Synchronises the item's children (or its parent's, when it is gone) with
    // the shell; Escape held down ends it early, the tree partly synchronised.
    // Changes that arrive meanwhile are applied when it ends.
    void refreshItem(CArborelItem* item);
    ULONG registration() const { return m_registration; }
    bool isRefreshing() const { return m_refreshDepth > 0; }
    // Changes that reached the tracker, refreshes it ran and item looks it asked
    // again since it was made (what a busy machine costs the tree).
    int changeCount() const { return m_changeCount; }
    int refreshCount() const { return m_refreshCount; }
    int lookRefreshCount() const { return m_lookRefreshCount; }

private:
    struct CPendingChange {
        LONG event;
        CPidl first;
        CPidl second;
    };
    // false when Escape stopped this level.
    bool syncChildren(CArborelItem* item, IShellFolder* folder);
    void refreshFrom(CArborelItem* item);
    void applyChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second);
    // Applies the collected changes as one burst (not while a refresh runs: it applies them when it ends).
    void applyPending();
    static std::vector<CPendingChange> merged(std::vector<CPendingChange> burst);
    // An item's text and children mark asked again, once in a burst.
    void refreshLookOnce(CArborelItem* item);

    CTreeViewNobra& m_tree;
    ULONG m_registration = 0;
    int m_refreshDepth = 0;
    int m_changeCount = 0;
    int m_refreshCount = 0;
    int m_lookRefreshCount = 0;
    std::vector<CPendingChange> m_pending; // the burst being collected, in arrival order
    int m_burstDepth = 0;                  // bursts being applied (a refresh in one applies what came meanwhile)
    std::unordered_set<const CArborelItem*> m_lookRefreshed; // in the bursts being applied; never dereferenced
    QTimer m_burstTimer;                   // started by a burst's first change
};
