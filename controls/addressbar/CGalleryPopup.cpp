// CGalleryPopup: building a gallery from a collection, sizing and tracking it.
#include "CGalleryPopup.h"

#include "CControlGalleryUpdated.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

CGalleryPopup*& currentPopup()
{
    static CGalleryPopup* popup = nullptr; // the one tracked popup; owned by its tracker's stack frame
    return popup;
}

} // namespace

CGalleryPopup::CGalleryPopup(IItemCollection* collection, const QPoint& screenPos, QWidget* owner,
                             nspMiscClasses::CGalleryTypeAhead::Clock clock)
    : QFrame(owner, Qt::Popup), m_screenPos(screenPos)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this); // owned by this popup
    layout->setContentsMargins(1, 1, 1, 1);
    m_gallery = new CControlGalleryUpdated(this, std::move(clock)); // child
    layout->addWidget(m_gallery);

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
    m_gallery->setFixedSize(m_size.width, m_size.height);
    adjustSize();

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

void CGalleryPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (m_isTracking && m_gallery->resultId() == 0)
        emit closedWithoutPick();
    if (m_loop)
        m_loop->quit();
}
