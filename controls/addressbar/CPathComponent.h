// CPathComponent: the browse-mode face of the address bar: the location as a
// row of clickable segments, each followed by a chevron that drops down its
// sub-folders, a front chevron for the leading segments that do not fit, hot
// tracking, a tooltip with the full path and a context menu. Everything shown
// comes from the support object. User-interface thread.
#pragma once

#include "CContextMenuTracker.h"
#include "CGalleryTypeAhead.h"
#include "TrelliqGeometry.h"
#include "TrelliqInterfaces.h"

#include <ColorHLS.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace nspPathComponent {

struct CPathSegment {
    int width = 0;   // text width in the bar's font, measured on refresh
    QString name;    // whole, never cut
};

class CPathComponent : public QWidget {
    Q_OBJECT
public:
    explicit CPathComponent(QWidget* parent = nullptr);
    ~CPathComponent() override;

    void setSupport(ITrelliqSupport* support);
    // Re-reads the segments and the last chevron's style, then lays out.
    void refresh();
    COLORREF backgroundColor() const { return m_backgroundColor; }
    // Stores the colour; repaints only when it changed.
    void setBackgroundColor(COLORREF color);
    // The clock of the galleries' type-ahead (tests give their own).
    void setGalleryClock(nspMiscClasses::CGalleryTypeAhead::Clock clock) { m_galleryClock = std::move(clock); }

    const std::vector<CPathSegment>& allSegments() const { return m_allSegments; }
    const std::vector<CPathSegment>& visibleSegments() const { return m_visibleSegments; }
    const CBreadcrumbLayout& layoutState() const { return m_layout; }
    bool hasLastChevron() const { return m_hasLastChevron; }
    int hotItem() const { return m_hotItem; }
    bool isChevronPopupOpen() const { return m_isChevronPopupOpen; }
    bool isFrontChevronShown() const { return m_layout.hasHidden(); }
    // Client rectangles of a visible segment's text and of the chevron after it
    // (invokable by name: hosts that load the bar as a module can drive it in tests).
    Q_INVOKABLE QRect segmentRect(int visibleIndex) const;
    Q_INVOKABLE QRect chevronRect(int visibleIndex) const;
    // The names of all segments and the number of hidden leading ones.
    Q_INVOKABLE QStringList segmentNames() const;
    Q_INVOKABLE int hiddenCount() const { return m_layout.hiddenCount; }
    QRect frontChevronRect() const;

signals:
    // The user asked for edit mode (empty space, a double click, the context menu).
    void editModeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class PopupKind { None = 0, Chevron = 1, FrontChevron = 2 };

    void _layout();
    QRect _segmentArea() const;
    bool _isInFrontChevron(const QPoint& pos) const;
    // Hit test at pos; updates the hot item and end; answers whether it changed.
    bool _trackHot(const QPoint& pos);
    void _leave();
    void _openChevron(int item);
    void _openFrontChevron();
    bool _mayOpen(PopupKind kind, int index);
    void _noteDismissed(PopupKind kind, int index);
    int _widthUpTo(int visibleCount) const;

    void _drawChevron(class QPainter& painter, const QRect& rect, int state) const;
    void _drawChevronBackground(QPainter& painter, const QRect& rect, int state) const;
    void _drawFrontChevron(QPainter& painter, const QRect& rect, int state) const;

    CComPtr<ITrelliqSupport> m_support;
    CContextMenuTracker m_tracker; // a support's own chevron menus
    std::vector<CPathSegment> m_allSegments;
    std::vector<CPathSegment> m_visibleSegments;
    std::vector<int> m_visibleWidths;
    CBreadcrumbLayout m_layout;
    bool m_hasLastChevron = true;
    COLORREF m_backgroundColor = 0;

    int m_hotItem = -1;   // 2i segment i, 2i + 1 the chevron after it
    int m_hotEnd = -1;    // end of the hot item from start x
    int m_popupAnchor = -1;
    bool m_isTracking = false;
    bool m_isClickPending = false;
    bool m_isFrontChevronHot = false;
    bool m_isContextMenuOpen = false;
    bool m_isChevronPopupOpen = false;
    bool m_isFrontChevronPressed = false;
    bool m_isCaptured = false;
    int m_underlineY = 0;

    // the popup that the press closing it must not reopen
    PopupKind m_dismissedKind = PopupKind::None;
    int m_dismissedIndex = -2;
    std::int64_t m_dismissedMs = 0;
    bool m_isDismissalSuppressed = false;

    QTimer m_clickTimer;
    QElapsedTimer m_clock;
    nspMiscClasses::CGalleryTypeAhead::Clock m_galleryClock;
};

} // namespace nspPathComponent
