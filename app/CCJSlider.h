// CCJSlider: the zoom slider of the view toolbar: a command-bar control that
// hosts a trackbar (CCJSliderCtrl), sized from the kit's icon font and turned
// vertical with its bar. Its scroll notifications go to the frame as a
// CCJSliderScrollEvent; nothing acts on the position yet. User-interface thread.
#pragma once

#include "CCJSliderCtrl.h"

#include <kit/CXTPControl.h>

#include <QEvent>
#include <QPointer>
#include <QSize>

class QPoint;

// What the slider tells its frame after each scroll: the scroll code (as a
// scroll bar's: 0 line up ... 7 bottom) and the new position. Sent, not posted.
class CCJSliderScrollEvent : public QEvent {
public:
    CCJSliderScrollEvent(int code, int position, CCJSliderCtrl* slider)
        : QEvent(type()), m_code(code), m_position(position), m_slider(slider) {}
    static QEvent::Type type();
    int code() const { return m_code; }
    int position() const { return m_position; }
    CCJSliderCtrl* slider() const { return m_slider; }

private:
    int m_code;
    int m_position;
    CCJSliderCtrl* m_slider;
};

class CCJSlider : public CXTPControl {
public:
    // The scroll codes of the slider's notifications.
    enum ScrollCode { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5,
                      Top = 6, Bottom = 7 };
    static constexpr int kDefaultWidth = 150;

    explicit CCJSlider(CXTPCommandBar* parent, UINT id);
    ~CCJSlider() override;

    // Stores the width (along the slider) and lays the bar out again.
    void SetWidth(int width) override;
    // Height: the icon font's line plus 10; swapped with the width when vertical.
    QSize GetSize() const;
    bool isVertical() const;
    int getRangeMin() const { return m_rangeMin; }
    int getRangeMax() const { return m_rangeMax; }
    CCJSliderCtrl* getSliderCtrl() const { return m_slider; }

    // A scroll of the trackbar: the new position as a scroll bar computes it
    // from the code, set on the trackbar and sent to the frame. Nothing
    // happens when the bar has no frame.
    void onScroll(int code, int position);
    // A left click in customise mode starts dragging the control.
    void onCustomizeLButtonDown(const QPoint& point);

    std::unique_ptr<CXTPControl> Clone(CXTPCommandBar* parent) const override;

private:
    void _setVertical(bool vertical);
    void _applySize();

    int m_rangeMin = 0;
    int m_rangeMax = 1000;
    QPointer<CCJSliderCtrl> m_slider; // owned by the control's action; gone with the control
};
