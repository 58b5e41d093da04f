// CSimpleWindow: the window object a simple control owns: the native class
// it stands for, its style bits and the widget. The widget is a child of the
// parent control's window; when that parent goes first, Qt destroys the
// widget and the pointer reads as none, so nothing is deleted twice.
// User-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

class CSimpleWindow {
public:
    CSimpleWindow(std::string className, std::uint32_t style, QWidget* widget);
    ~CSimpleWindow(); // destroys the widget when it still exists
    CSimpleWindow(const CSimpleWindow&) = delete;
    CSimpleWindow& operator=(const CSimpleWindow&) = delete;

    const std::string& className() const { return m_className; }
    std::uint32_t style() const { return m_style; }
    void setStyle(std::uint32_t style) { m_style = style; }
    QWidget* widget() const { return m_widget.data(); }
    template <class W>
    W* as() const
    {
        return dynamic_cast<W*>(m_widget.data()); // our widget classes have no meta-object of their own
    }

private:
    std::string m_className;
    std::uint32_t m_style;
    QPointer<QWidget> m_widget;
};
