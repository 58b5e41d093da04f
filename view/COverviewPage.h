// COverviewPage: what the drive and folder overview pages share: a 540 x 140
// content area, a gradient background in the page's two colours, label texts
// translated once when the elements are registered, keys handed to the
// public events of the page's own control frame, and the values put into the
// elements as soon as they change. The content area grows past 540 x 140 when the system font's
// texts need more room, so nothing is ever out of the bars' reach.
// User-interface thread only.
#pragma once

#include "CViewWindow.h"

#include <CSharedTranslationClient.h>

#include <optional>

class QKeyEvent;

class COverviewPage : public CViewWindow {
public:
    static constexpr int kContentWidth = 540;
    static constexpr int kContentHeight = 140;

    explicit COverviewPage(QWidget* parent = nullptr);

    void paintContent(CDC* paintDC) override;
    // Grows the content area to what the texts really take.
    void onAfterElementsPaint(CDC* dc) override;

    bool isRegistered() const { return m_isRegistered; }
    // The elements' values from the stored figures; nothing before registration.
    virtual void refresh() = 0;
    // Folders of the shown tree that could not be read (the summary says how many).
    void setUnreadFolders(std::uint64_t count);

protected:
    // The published translator's text of a label, or nullopt when the process
    // has no translator (the label then keeps its placeholder).
    std::optional<CString> translateLabel(const char* id);
    void setPageBackground(COLORREF top, COLORREF bottom);
    // Call at the end of registerAllElements: marks the page registered, refreshes once.
    void finishRegistration();
    // Puts the new values into the elements and repaints, when the page exists.
    void valuesChanged();
    void keyPressEvent(QKeyEvent* event) override;
    // The summary's folder count, with how many could not be read when some could not.
    CString folderCountText(std::uint64_t folders);

private:
    CSharedTranslationClient m_translator;
    std::uint64_t m_unreadFolders = 0;
    COLORREF m_backgroundTop;
    COLORREF m_backgroundBottom;
    bool m_isRegistered = false;
};

// "(12.3%)" of a share, clamped to 0..1, one decimal in the user's format.
CString formatShare(double share);
// A share of a whole, in floating point and clamped to 0..1 (0 for no whole).
double clampedShare(double part, double whole);
