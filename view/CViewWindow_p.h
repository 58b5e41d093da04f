// CViewWindow::CImp: the view window's double buffer, typed events, scroll
// bars, content size and element list. Private to the view library.
#pragma once

#include "CAutoBar.h"
#include "COffscreenWnd.h"
#include "CViewWindow.h"

#include <vector>

class CViewWindow::CImp : public COffscreenWnd, public CControlEventManager {
public:
    class CUIElements : public IUIElements {
    public:
        IUIElement* add(std::unique_ptr<IUIElement> element, const CString& name) override;
        void remove(IUIElement* element) override;
        unsigned getCount() override { return unsigned(m_elements.size()); }
        IUIElement* find(const CString& name) override;
        IUIElement* getAt(unsigned index) override;
        void removeAll() override;

        void collectChanges(bool clear);
        void paint(CDC* dc);
        void attachAll(QWidget* owner);
        void moveWindows(const QPoint& offset);
        void onLButtonDown(UINT flags, const QPoint& point);
        void onLButtonUp(UINT flags, const QPoint& point);
        void onMouseMove(UINT flags, const QPoint& point);
        // The cursor of the first element without a window that offers one.
        std::optional<Qt::CursorShape> setCursor(QWidget* window, UINT hitTest, UINT message, const QPoint& point);

        std::function<void()> m_onChanged;

    private:
        std::vector<std::unique_ptr<IUIElement>> m_elements;
        bool m_isChanged = false;
    };

    // The page background: a vertical gradient whose colours the page sets.
    class CMyClearGradient : public COffscreenWnd::CClearGradient {
    public:
        CMyClearGradient(COLORREF from, COLORREF to) : CClearGradient(from, to, false) {}
        void setColors(COLORREF from, COLORREF to) {
            m_color = from;
            m_to = to;
        }
    };

    explicit CImp(CViewWindow& owner);
    ~CImp() override;

    virtual bool isHorzBarNeeded();
    virtual bool isVertBarNeeded();
    virtual QPoint getScrollOffset();
    virtual void onScrolled(IAutoBar& bar);
    virtual void onCreated();
    virtual void moveChildWindows();
    virtual void onSize();
    virtual void excludeVertBar(CRect& rect);
    virtual void excludeHorzBar(CRect& rect);
    virtual void paint(CDC* paintDC);
    virtual void invalidateErase();

    void getClientRect(CRect* rect) override;

    CViewWindow& m_owner;
    CAutoBar m_horzBar;
    CAutoBar m_vertBar;
    QSize m_contentSize{0, 0};
    CUIElements m_elements;
    CMyClearGradient* m_background; // owned by the painter (setClear)
    bool m_isCreated = false;

private:
    CRect _rawClientRect() const;
};
