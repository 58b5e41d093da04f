// CLinkElement: an underlined text that acts as a link: a hand cursor over
// its text, a click callback, and a disabled state (grey, no cursor, clicks
// ignored) that marks the element changed when it flips. UI thread only.
#pragma once

#include "CTextElement.h"

#include <functional>

class CLinkElement : public CTextElement {
public:
    CLinkElement(const CString& text, const CRect& rect);

    std::optional<Qt::CursorShape> getCursor(QWidget* window, UINT hitTest, UINT message, const QPoint& point) override;
    void onLButtonDown(UINT flags, const QPoint& point) override;

    virtual void connectClick(std::function<void()> callback) { m_onClick = std::move(callback); }
    virtual void setDisabled(bool disabled);
    virtual bool hitTest(const QPoint& point);

    bool isDisabled() const { return m_isDisabled; }

private:
    std::function<void()> m_onClick;
    bool m_isDisabled = false;
    COLORREF m_normalColor;
};
