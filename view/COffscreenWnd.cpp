// COffscreenWnd: the double buffer; see COffscreenWnd.h.
#include "COffscreenWnd.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

void COffscreenWnd::CClearSolid::clear(CDC* dc, const QSize& size) {
    if (dc)
        dc->FillSolidRect(CRect(0, 0, size.width(), size.height()), m_color);
}

void COffscreenWnd::CClearGradient::clear(CDC* dc, const QSize& size) {
    if (!dc)
        return;
    if (m_color == m_to) {
        CClearSolid::clear(dc, size);
        return;
    }
    GradientFill(*dc, CRect(0, 0, size.width(), size.height()), m_color, m_to, m_horizontal);
}

COffscreenWnd::COffscreenWnd(QWidget* owner) : m_owner(owner) {}

COffscreenWnd::~COffscreenWnd() = default;

QImage* COffscreenWnd::getCurrentImage() {
    // Testing one image is enough, because createImages makes and drops the two together.
    if (m_first.isNull())
        createImages();
    return m_current;
}

void COffscreenWnd::createImages() {
    if (!m_owner)
        return;
    CRect client;
    getClientRect(&client);
    // The larger value wins per axis: a minimum of 200x100 and a client area of 150x300 give
    // 200x300.
    const int width = std::max<int>(m_minSize.width(), client.Width());
    const int height = std::max<int>(m_minSize.height(), client.Height());
    // Shrinking drops the images too; at an unchanged size they keep their pixels. m_current
    // points at a member, not at pixel data, so it stays valid.
    if (!m_first.isNull() && m_first.size() != QSize(width, height)) {
        m_first = QImage();
        m_second = QImage();
    }
    if (!m_first.isNull())
        return;
    if (width > 0 && height > 0) {
        // no alpha channel: every paint lays down the whole background
        m_first = QImage(width, height, QImage::Format_RGB32);
        m_second = QImage(width, height, QImage::Format_RGB32);
    }
}

void COffscreenWnd::present(CDC* dc) {
    if (dc && !m_current->isNull())
        dc->painter().drawImage(QPoint(0, 0), *m_current);
    // Swaps even when nothing was copied. The image that becomes current still holds older
    // content, so it needs clearBackground before new drawing.
    swapImages();
}

void COffscreenWnd::clearBackground() {
    // Brings the images to the present window size before the eraser fills them.
    createImages();
    if (m_current->isNull() || !m_clear)
        return;
    QPainter painter(m_current);
    CDC dc(painter);
    m_clear->clear(&dc, m_first.size());
}

void COffscreenWnd::setClear(IClear* clear) {
    // Resetting a unique_ptr to the pointer it already holds would delete the eraser and leave it
    // dangling.
    if (clear == m_clear.get())
        return;
    m_clear.reset(clear);
}

QImage* COffscreenWnd::swapImages() {
    m_current = m_current == &m_first ? &m_second : &m_first;
    return m_current;
}

void COffscreenWnd::getClientRect(CRect* rect) {
    if (!rect)
        return;
    *rect = m_owner ? CRect(0, 0, m_owner->width(), m_owner->height()) : CRect();
}

void COffscreenWnd::setMinSize(const QSize& size) { m_minSize = size; }
