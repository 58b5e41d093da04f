// CControlTrelliq: the address field in the toolbar around the bar's window.
#include "CControlTrelliq.h"

#include <HandleTable.h>
#include <kit/CXTPPaintManager.h>

#include <QPainter>
#include <QResizeEvent>

CControlTrelliq::CControlTrelliq(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrelliqAddressField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(160, 22);
    setFixedHeight(22);
}

CControlTrelliq::~CControlTrelliq()
{
    // Runs while this widget is still whole; the QWidget destructor would otherwise delete
    // remaining child windows before the bar was told.
    releaseBar();
}

void CControlTrelliq::attachBar(ITrelliq* bar)
{
    releaseBar();
    m_bar = bar;
    if (m_bar)
        m_bar->CreateControl(CHandleTable::instance().windowHandle(this));
    // Sized at once, since a field already laid out may get no further resize event.
    if (QWidget* window = barWindow())
        window->setGeometry(rect());
}

void CControlTrelliq::releaseBar()
{
    if (!m_bar)
        return;
    // The local reference keeps the bar alive through DestroyControl, while the emptied member
    // makes a nested call return at once and barWindow give null.
    CComPtr<ITrelliq> bar = m_bar;
    m_bar.Release();
    bar->DestroyControl();
}

QWidget* CControlTrelliq::barWindow() const
{
    // With no bar the query yields a null pointer, which the check below covers.
    CComQIPtr<IOleWindow> window(m_bar);
    HWND handle = 0;
    if (!window || FAILED(window->GetWindow(&handle)))
        return nullptr;
    return CHandleTable::instance().window(handle);
}

void CControlTrelliq::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() > 0 && event->size().height() > 0)
        if (QWidget* window = barWindow())
            window->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void CControlTrelliq::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CXTPPaintManager& paint = CXTPPaintManager::instance();
    painter.setPen(QPen(paint.GetXtremeColor(32), 1));
    painter.setBrush(paint.GetXtremeColor(5));
    // A one-pixel pen is centred on its path: at width 160 the outline runs from 0.5 to 159.5 and
    // stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
