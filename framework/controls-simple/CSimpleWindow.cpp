// CSimpleWindow: see CSimpleWindow.h.
#include "CSimpleWindow.h"

#include <utility>

// Binds a widget to its recorded native class and style, and deletes it on destruction unless Qt
// already has, in which case the pointer is null and the delete does nothing.
CSimpleWindow::CSimpleWindow(std::string className, std::uint32_t style, QWidget* widget)
    : m_className(std::move(className)), m_style(style), m_widget(widget)
{
}

CSimpleWindow::~CSimpleWindow() { delete m_widget.data(); }
