// CCJSliderCtrl: the trackbar inside the zoom slider control: a QSlider that
// reports every scroll action to its CCJSlider and, in the kit's customise
// mode, lets a left click pick the control instead of moving the thumb.
// User-interface thread.
#pragma once

#include <QSlider>

class CCJSlider;

class CCJSliderCtrl : public QSlider {
    Q_OBJECT
public:
    // control: owns this window through its action.
    explicit CCJSliderCtrl(CCJSlider* control);
    ~CCJSliderCtrl() override;

    CCJSlider* control() const { return m_control; }
    // Moves the thumb: inside a scroll action the action's own position is
    // replaced, elsewhere the value is set (no second notification).
    void moveTo(int position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _onAction(int action);

    CCJSlider* m_control; // not owned
    bool m_isInAction = false;
};
