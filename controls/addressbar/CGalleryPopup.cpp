// CGalleryPopup: building a gallery from a collection, sizing and tracking it.
#include "CGalleryPopup.h"

#include "CControlGalleryUpdated.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

CGalleryPopup*& currentPopup()
{
    static CGalleryPopup* popup = nullptr; // the one tracked popup; owned by its tracker's stack frame
    return popup;
}

// The smallest list the grip leaves: one whole row, wide enough for the
// icon and the first letters of a name.
constexpr int kGalleryMinimumWidth = 80;

} // namespace

CGalleryPopup::CGalleryPopup(IItemCollection* collection, const QPoint& screenPos, QWidget* owner,
                             nspMiscClasses::CGalleryTypeAhead::Clock clock)
    // The grip resizes the popup itself rather than asking the window manager:
    // a popup is never managed by one, so a system resize would go nowhere.
    : QFrame(owner, Qt::Popup | Qt::X11BypassWindowManagerHint), m_screenPos(screenPos)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this); // owned by this popup
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_gallery = new CControlGalleryUpdated(this, std::move(clock)); // child
    layout->addWidget(m_gallery, 1);
    m_sizeGrip = new QSizeGrip(this); // child
    layout->addWidget(m_sizeGrip, 0, Qt::AlignRight | Qt::AlignBottom);

    if (collection)
        m_items = trelliqReadMenu(collection);
    for (const CTrelliqMenuItem& item : m_items)
        m_gallery->addGalleryItem(QString::fromStdU16String(item.caption), item.iconId.value_or(0),
                                  (item.style & kTrelliqStyleOnPath) != 0);

    const QScreen* screen = QGuiApplication::screenAt(screenPos);
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int workBottom = screen ? screen->availableGeometry().bottom() + 1 : screenPos.y() + 600;
    m_size = galleryPopupSize(itemCount(), screenPos.y(), workBottom);
    m_gallery->setVerticalScrollBarPolicy(m_size.hasScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The popup opens around the list at its computed size; after that the
    // list only keeps a floor, so the grip can make it larger or smaller.
    m_gallery->setFixedSize(m_size.width, m_size.height);
    adjustSize();
    m_initialSize = size();
    m_gallery->setMinimumSize(kGalleryMinimumWidth, kGalleryItemHeight);
    m_gallery->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(m_initialSize);

    connect(m_gallery, &CControlGalleryUpdated::executed, this, [this] { close(); });
    connect(m_gallery, &CControlGalleryUpdated::cancelled, this, [this] { close(); });
}

CGalleryPopup::~CGalleryPopup()
{
    if (currentPopup() == this)
        currentPopup() = nullptr;
}

CGalleryPopup* CGalleryPopup::current()
{
    return currentPopup();
}

int CGalleryPopup::track()
{
    if (m_items.empty())
        return 0;
    QEventLoop loop;
    m_loop = &loop;
    CGalleryPopup* previous = currentPopup();
    currentPopup() = this;
    m_isTracking = true;
    move(m_screenPos);
    show();
    m_gallery->setFocus(Qt::PopupFocusReason);
    QPointer<CGalleryPopup> self(this);
    if (isVisible())
        loop.exec();
    if (!self)
        return 0;
    m_isTracking = false;
    m_loop = nullptr;
    currentPopup() = previous;
    return m_gallery->resultId();
}

void CGalleryPopup::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Once resized the list no longer matches the computed rows, so its
    // scroll bar shows exactly when rows lie out of sight.
    if (size() == m_initialSize)
        m_gallery->setVerticalScrollBarPolicy(m_size.hasScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    else
        m_gallery->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CGalleryPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (m_isTracking && m_gallery->resultId() == 0)
        emit closedWithoutPick();
    if (m_loop)
        m_loop->quit();
}
