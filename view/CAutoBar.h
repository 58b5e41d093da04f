// CAutoBar: one automatic scroll bar of a view window (a QScrollBar child of
// the owner). It creates itself when the owner raises its creation event,
// lays itself along the bottom or right edge at each resize, shows or hides
// itself by a function the owner supplies, turns the bar's actions into the
// SB_ codes the owner's scroll events carry, and moves on the mouse wheel.
// Positions are relative: the range is 0..2000 whatever the content size.
// User-interface thread only.
#pragma once

#include "CConnectable.h"

#include <KvExport.h>
#include <WinGeometry.h>
#include <WinTypes.h>

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QScrollBar;
class QWidget;

// Scroll codes of the scroll messages.
enum : UINT {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// Key-state flags of mouse messages.
enum : UINT {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// What a scroll bar sends its owner window (WM_HSCROLL / WM_VSCROLL).
class CScrollMessage : public QEvent {
public:
    CScrollMessage(bool horizontal, UINT code, UINT position, QScrollBar* bar);
    static QEvent::Type eventType();

    bool m_horizontal;
    UINT m_code;
    UINT m_position;
    QScrollBar* m_bar;
};

class IAutoBar {
public:
    using Callback = std::function<void(IAutoBar&)>;
    using NeededFunction = std::function<bool()>;

    virtual ~IAutoBar() = default;
    virtual bool create() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() = 0;
    virtual bool isNeeded() = 0;
    virtual int getPos() = 0;
    virtual float getRelativePos() = 0;
    virtual void setPos(int position) = 0;
    virtual void setRelativePos(float position) = 0;
    virtual void destroyBar() = 0;
    virtual void setRangeMax(int maximum) = 0;
    virtual int getRangeMax() = 0;
    virtual void setLineStep(int step) = 0;
    virtual int getLineStep() = 0;
    virtual void setPageStep(int step) = 0;
    virtual int getPageStep() = 0;
    virtual void connectPosChanged(Callback callback) = 0;
    virtual void connectThumbPosition(Callback callback) = 0;
    virtual void connectEndScroll(Callback callback) = 0;
    virtual void layout(const CRect& area) = 0;
    virtual int getThickness() = 0;
    virtual void setThickness(int thickness) = 0;
    // Null clears it: the bar then keeps whatever visibility it has.
    virtual void setNeededFunction(NeededFunction needed) = 0;
    virtual void setPartner(IAutoBar* partner) = 0;
    virtual void enableWheel(bool enable) = 0;
    // Bits: 1 Ctrl, 2 Shift, 4 left button, 8 right button, 16 middle button.
    virtual int setWheelModifiers(int modifiers) = 0;
    // 0 derives the step from the wheel delta.
    virtual void setWheelStep(int step) = 0;
    virtual void onScroll(UINT code, UINT position, QScrollBar* control) = 0;
};

class CAutoBar : public IAutoBar, public CConnectable {
public:
    static constexpr int kRangeMax = 2000;

    CAutoBar(IEventRegistration& events, QWidget* owner, bool horizontal);
    CAutoBar(const CAutoBar&) = delete;
    CAutoBar& operator=(const CAutoBar&) = delete;
    ~CAutoBar() override;

    bool create() override;
    void setVisible(bool visible) override;
    bool isVisible() override;
    bool isNeeded() override;
    int getPos() override;
    float getRelativePos() override;
    void setPos(int position) override;
    void setRelativePos(float position) override;
    void destroyBar() override;
    void setRangeMax(int maximum) override;
    int getRangeMax() override;
    void setLineStep(int step) override { m_lineStep = step; }
    int getLineStep() override { return m_lineStep; }
    void setPageStep(int step) override { m_pageStep = step; }
    int getPageStep() override { return m_pageStep; }
    void connectPosChanged(Callback callback) override { m_posChanged = std::move(callback); }
    void connectThumbPosition(Callback callback) override { m_thumbPosition = std::move(callback); }
    void connectEndScroll(Callback callback) override { m_endScroll = std::move(callback); }
    void layout(const CRect& area) override;
    int getThickness() override { return m_thickness; }
    void setThickness(int thickness) override;
    void setNeededFunction(NeededFunction needed) override { m_needed = std::move(needed); }
    void setPartner(IAutoBar* partner) override { m_partner = partner; }
    void enableWheel(bool enable) override { m_isWheelEnabled = enable; }
    int setWheelModifiers(int modifiers) override;
    void setWheelStep(int step) override { m_wheelStep = short(step); }
    void onScroll(UINT code, UINT position, QScrollBar* control) override;

    QScrollBar* getScrollBar() const;
    void onOwnerCreated();
    void onWheel(UINT keys, short delta, QPoint point);
    void connect(IEventRegistration& events);
    void show(bool visible);

private:
    class CBarFilter;

    // Sends the owner the scroll message of one of the bar's actions.
    void _sendScroll(UINT code, UINT position);
    void _onAction(int action);

    QPointer<QScrollBar> m_bar;           // a child of the owner; destroyed with this bar
    int m_lineStep = kRangeMax / 100;
    int m_pageStep = kRangeMax / 20;
    int m_thickness;
    Callback m_posChanged;
    Callback m_thumbPosition;
    Callback m_endScroll;
    NeededFunction m_needed;
    QWidget* m_owner;                     // not owned
    bool m_isHorizontal;
    bool m_isWheelEnabled = true;
    UINT m_wheelModifiers = 0;            // MK_ flags that must be held
    IAutoBar* m_partner = nullptr;        // not owned
    CRect m_lastLayout;
    short m_wheelStep = 0;
    std::unique_ptr<CBarFilter> m_filter;
};
