// CGalleryPopup: a chevron's drop-down: one gallery built from an item collection
// (caption, icon id, the on-path style bit), sized to the screen's work area,
// resizable by its bottom-right grip, and tracked until it closes. UI thread.
#pragma once

#include "CGalleryTypeAhead.h"
#include "TrelliqGeometry.h"
#include "TrelliqInterfaces.h"
#include "TrelliqItems.h"

#include <QFrame>

#include <memory>

class CControlGalleryUpdated;
class QSizeGrip;

class CGalleryPopup : public QFrame {
    Q_OBJECT
public:
    // A popup of the collection's items at a screen point; owner is the window
    // it belongs to (its screen decides the work area).
    CGalleryPopup(IItemCollection* collection, const QPoint& screenPos, QWidget* owner,
                  nspMiscClasses::CGalleryTypeAhead::Clock clock = {});
    ~CGalleryPopup() override;

    // The popup shown at the point until it closes; the picked item's index + 1,
    // 0 when it closed without a pick.
    int track();

    int itemCount() const { return static_cast<int>(m_items.size()); }
    // The items shown, in order (result id r stands for item r - 1).
    const std::vector<CTrelliqMenuItem>& items() const { return m_items; }
    const CGalleryPopupSize& geometryUsed() const { return m_size; }
    CControlGalleryUpdated* gallery() const { return m_gallery; }
    // The corner handle that resizes the popup in both directions.
    QSizeGrip* sizeGrip() const { return m_sizeGrip; }
    // The popup being tracked now, else null (tests, and the owner's key relay).
    static CGalleryPopup* current();

signals:
    // The popup closed and nothing was picked (sent as it hides, before the
    // click that closed it reaches any other window).
    void closedWithoutPick();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CControlGalleryUpdated* m_gallery = nullptr; // child widget
    QSizeGrip* m_sizeGrip = nullptr;             // child widget
    QSize m_initialSize;                         // the popup around the list at its computed size
    QPoint m_screenPos;
    CGalleryPopupSize m_size;
    std::vector<CTrelliqMenuItem> m_items;
    bool m_isTracking = false;
    class QEventLoop* m_loop = nullptr;
};
