// CControlTrelliq: the window in the address toolbar that carries the address
// bar: a rounded field the bar's own window fills, sized with it. It owns one
// reference to the bar and destroys the bar's window with its own.
// User-interface thread.
#pragma once

#include <controls/addressbar/TrelliqInterfaces.h>

#include <QWidget>

class CControlTrelliq : public QWidget {
    Q_OBJECT
public:
    explicit CControlTrelliq(QWidget* parent = nullptr);
    ~CControlTrelliq() override;

    // Keeps the bar and has it create its window inside this one.
    void attachBar(ITrelliq* bar);
    // Destroys the bar's window and lets the bar go.
    void releaseBar();
    ITrelliq* bar() const { return m_bar; }
    // The bar's own window, null without one.
    QWidget* barWindow() const;

    // Room for a path of a few segments beside the navigation buttons.
    QSize sizeHint() const override { return QSize(420, 22); }
    QSize minimumSizeHint() const override { return QSize(160, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CComPtr<ITrelliq> m_bar;
};
