// CViewWindow: a child window whose whole content is an ordered list of light
// drawing elements. It paints them through the off-screen buffers, scrolls
// them with two automatic scroll bars, routes the mouse to them in content
// coordinates, polls them every 100 ms for changes and repaints when one
// changed. The overview pages derive from it. User-interface thread only.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinGeometry.h>
#include <WinTypes.h>
#include <gdi/CDC.h>

#include <QBasicTimer>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class IAutoBar;

class CViewWindow : public QWidget {
public:
    // One drawing element; points are content coordinates (client + scroll offset).
    class IUIElement {
    public:
        virtual ~IUIElement() = default;
        virtual void paint(CDC* dc) = 0;
        // Called once after the owner window exists.
        virtual void attach(QWidget* owner) = 0;
        // A child window the element embeds, or null.
        virtual QWidget* getWindow() = 0;
        virtual void getWindowRect(CRect* rect) = 0;
        virtual bool isVisible() = 0;
        virtual void setName(const CString& name) = 0;
        virtual CString getName() = 0;
        virtual void onMouseMove(UINT flags, const QPoint& point) = 0;
        // The cursor to show over the element, or none.
        virtual std::optional<Qt::CursorShape> getCursor(QWidget* window, UINT hitTest, UINT message,
                                                         const QPoint& point) = 0;
        virtual void onLButtonDown(UINT flags, const QPoint& point) = 0;
        virtual void onLButtonUp(UINT flags, const QPoint& point) = 0;
        // The changed flag; cleared when asked.
        virtual bool isChanged(bool clear) = 0;
    };

    // Name, changed flag, and no reaction to the mouse.
    class CUIElement : public IUIElement {
    public:
        void setName(const CString& name) override { m_name = name; }
        CString getName() override { return m_name; }
        void onMouseMove(UINT, const QPoint&) override {}
        std::optional<Qt::CursorShape> getCursor(QWidget*, UINT, UINT, const QPoint&) override { return std::nullopt; }
        void onLButtonDown(UINT, const QPoint&) override {}
        void onLButtonUp(UINT, const QPoint&) override {}
        bool isChanged(bool clear) override;

    protected:
        // Marks a change the owner did not ask for; the next poll repaints.
        void setChanged() { m_isChanged = true; }

    private:
        CString m_name;
        bool m_isChanged = false;
    };

    // An element without a window of its own, always visible.
    class CSimpleUIElement : public CUIElement {
    public:
        void attach(QWidget*) override {}
        QWidget* getWindow() override { return nullptr; }
        void getWindowRect(CRect* rect) override {
            if (rect)
                *rect = CRect();
        }
        bool isVisible() override { return true; }
    };

    // The element list: owns its elements, keeps insertion order.
    class IUIElements {
    public:
        virtual ~IUIElements() = default;
        // Names and appends the element; returns it.
        virtual IUIElement* add(std::unique_ptr<IUIElement> element, const CString& name) = 0;
        // Deletes the first entry equal to the pointer; nothing when absent.
        virtual void remove(IUIElement* element) = 0;
        virtual unsigned getCount() = 0;
        // The first element of that name (case-sensitive), or null.
        virtual IUIElement* find(const CString& name) = 0;
        virtual IUIElement* getAt(unsigned index) = 0;
        virtual void removeAll() = 0;

        template <class T>
        T* addElement(std::unique_ptr<T> element, const CString& name = CString()) {
            T* raw = element.get();
            add(std::move(element), name);
            return raw;
        }
    };

    class CImp;

    explicit CViewWindow(QWidget* parent = nullptr);
    ~CViewWindow() override;

    // Creates the window as a child of parent, as the system does: the elements
    // are registered, the creation event raised, the bars placed, the timer started.
    bool create(QWidget* parent, const CRect& rect, bool visible);
    bool isCreated() const;

    virtual void setContentSize(const QSize& size);
    virtual void setBackgroundColors(COLORREF top, COLORREF bottom);
    virtual void registerAllElements() {}
    virtual IUIElements* getUIElements();
    virtual CImp* getImp() { return m_imp.get(); }
    virtual void onBeforeElementsPaint(CDC*) {}
    virtual void onAfterElementsPaint(CDC*) {}
    virtual void paintContent(CDC* paintDC);
    virtual void onTimerTick() {}

    // What the 100 ms timer does: onTimerTick, then the change poll.
    void pollChanges();
    // Lets the bars decide again now (after the content size changed).
    void updateScrollBars();
    QSize getContentSize() const;
    IAutoBar* getHorzBar();
    IAutoBar* getVertBar();
    QPoint getScrollOffset() const;
    // The client rectangle without the visible bars.
    CRect getPaintClientRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void _ensureCreated();

    std::unique_ptr<CImp> m_imp;
    QBasicTimer m_timer;
};

// MK_ key-state flags of a Qt input event.
UINT mouseKeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
