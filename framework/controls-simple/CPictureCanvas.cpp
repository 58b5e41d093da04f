// CPictureCanvas: see CPictureCanvas.h.
#include "CPictureCanvas.h"

#include "SimpleControlSupport.h"

#include <gdi/CDC.h>

#include <QPainter>

// Paints the held image through a device context wrapped around a QPainter, and draws nothing
// while no image is set.
CPictureCanvas::CPictureCanvas(QWidget* parent) : QWidget(parent) {}

void CPictureCanvas::paintEvent(QPaintEvent*)
{
    if (!m_image)
        return;
    QPainter painter(this);
    CDC dc(painter);
    // Declared after the painter and dc it depends on, so it is destroyed before them, once DrawEx
    // has returned.
    const KvSimple::DeviceContextToken token(dc);
    m_image->DrawEx(token.token(), 0, 0);
}
