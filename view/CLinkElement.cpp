// CLinkElement: see CLinkElement.h.
#include "CLinkElement.h"

#include <QApplication>
#include <QPalette>

namespace {
COLORREF grayTextColor() {
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    return makeColorRef(grey.red(), grey.green(), grey.blue());
}
} // namespace

CLinkElement::CLinkElement(const CString& text, const CRect& rect)
    : CTextElement(false, text, rect, true, false), m_normalColor(makeColorRef(0, 0, 255)) {
    setTextColor(m_normalColor);
}

// The cursor and the click both ask this method, so the disabled check here switches off both at
// once.
bool CLinkElement::hitTest(const QPoint& point) {
    if (m_isDisabled)
        return false;
    return ptInRect(getTextRect(nullptr), point);
}

std::optional<Qt::CursorShape> CLinkElement::getCursor(QWidget*, UINT, UINT, const QPoint& point) {
    if (hitTest(point))
        return Qt::PointingHandCursor;
    return std::nullopt;
}

void CLinkElement::onLButtonDown(UINT, const QPoint& point) {
    // Calling an empty std::function throws, so a click before connectClick has set a callback
    // does nothing.
    if (hitTest(point) && m_onClick)
        m_onClick();
}

void CLinkElement::setDisabled(bool disabled) {
    // Compare before the assignment below, or a flip could not be detected.
    if (disabled != m_isDisabled)
        setChanged();
    m_isDisabled = disabled;
    // The grey is looked up again on each call, so it follows the palette current at that moment.
    setTextColor(disabled ? grayTextColor() : m_normalColor);
}
