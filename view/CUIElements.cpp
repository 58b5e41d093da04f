// CViewWindow::CImp::CUIElements: the element list of a view window, in
// insertion order, which is also the order of painting, hits and questions,
// so a layout helper added before the elements it places runs first.
#include "CViewWindow_p.h"

#include <algorithm>

// Takes ownership. The returned pointer stays valid until the element is removed, even when the
// list grows, since only the smart pointers move. A null element is ignored.
CViewWindow::IUIElement* CViewWindow::CImp::CUIElements::add(std::unique_ptr<IUIElement> element, const CString& name) {
    if (!element)
        return nullptr;
    element->setName(name);
    m_elements.push_back(std::move(element));
    m_isChanged = true;
    return m_elements.back().get();
}

// Destroys the element, so the caller's pointer is dead afterwards. An element that is not in the
// list leaves the list and its change flag alone.
void CViewWindow::CImp::CUIElements::remove(IUIElement* element) {
    const auto found = std::find_if(m_elements.begin(), m_elements.end(),
                                    [element](const std::unique_ptr<IUIElement>& e) { return e.get() == element; });
    if (found == m_elements.end())
        return;
    m_elements.erase(found);
    m_isChanged = true;
}

// Names are not checked for duplicates when added; the element added first is the one found.
CViewWindow::IUIElement* CViewWindow::CImp::CUIElements::find(const CString& name) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        if (element->getName() == name)
            return element.get();
    return nullptr;
}

CViewWindow::IUIElement* CViewWindow::CImp::CUIElements::getAt(unsigned index) {
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

void CViewWindow::CImp::CUIElements::removeAll() {
    m_elements.clear();
    m_isChanged = true;
}

// The list's own flag is set by add(), remove() and changed elements, and only paint() resets it.
// The callback therefore runs again at each call until the next painting; clear reaches only the
// elements' flags.
void CViewWindow::CImp::CUIElements::collectChanges(bool clear) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        m_isChanged = element->isChanged(clear) || m_isChanged; // every element is asked
    if (m_isChanged && m_onChanged)
        m_onChanged();
}

void CViewWindow::CImp::CUIElements::paint(CDC* dc) {
    for (const std::unique_ptr<IUIElement>& element : m_elements) {
        if (!element->isVisible())
            continue;
        // The flag is cleared before painting, so a change the element makes while it paints is
        // still reported later. Hidden elements are skipped above and keep theirs.
        element->isChanged(true);
        element->paint(dc);
    }
    m_isChanged = false;
}

void CViewWindow::CImp::CUIElements::attachAll(QWidget* owner) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        element->attach(owner);
}

// Shifts only elements with a window of their own; the others have no widget to move. A window at
// (20, 50) with the offset (0, -10) goes to (20, 40).
void CViewWindow::CImp::CUIElements::moveWindows(const QPoint& offset) {
    for (const std::unique_ptr<IUIElement>& element : m_elements) {
        QWidget* window = element->getWindow();
        if (!window)
            continue;
        CRect rect;
        element->getWindowRect(&rect);
        window->move(rect.left + offset.x(), rect.top + offset.y());
    }
}

// Elements with their own window are left out here, as in the other mouse methods, because Qt
// delivers mouse events to that widget directly. The changes are collected once, after all
// elements have reacted.
void CViewWindow::CImp::CUIElements::onLButtonDown(UINT flags, const QPoint& point) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        if (!element->getWindow())
            element->onLButtonDown(flags, point);
    collectChanges(true);
}

void CViewWindow::CImp::CUIElements::onLButtonUp(UINT flags, const QPoint& point) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        if (!element->getWindow())
            element->onLButtonUp(flags, point);
    collectChanges(true);
}

void CViewWindow::CImp::CUIElements::onMouseMove(UINT flags, const QPoint& point) {
    for (const std::unique_ptr<IUIElement>& element : m_elements)
        if (!element->getWindow())
            element->onMouseMove(flags, point);
    collectChanges(true);
}

// The first element that offers a cursor wins, so insertion order decides where elements overlap.
// No value means that none of them wanted one.
std::optional<Qt::CursorShape> CViewWindow::CImp::CUIElements::setCursor(QWidget* window, UINT hitTest, UINT message,
                                                                         const QPoint& point) {
    for (const std::unique_ptr<IUIElement>& element : m_elements) {
        if (element->getWindow())
            continue;
        if (const std::optional<Qt::CursorShape> cursor = element->getCursor(window, hitTest, message, point))
            return cursor;
    }
    return std::nullopt;
}
