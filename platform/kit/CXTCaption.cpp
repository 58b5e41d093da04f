// CXTCaption: see CXTCaption.h.
#include "CXTCaption.h"

#include <gdi/CDC.h>

#include <QIcon>
#include <QPainter>
#include <QWidget>

// The bar itself: paints what its caption object holds.
class CXTCaption::CWindow : public QWidget {
public:
    // parent becomes the Qt owner of the bar, while owner is the caption object whose fields each
    // paint reads.
    CWindow(QWidget* parent, CXTCaption& owner) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect all = rect();
        painter.fillRect(all, colorRefToQColor(m_owner.m_border));
        // A negative border width counts as none. With a width of 2, a bar of 100 by 20 gets a
        // face of 96 by 16 at (2, 2), and the text area, 4 further in on each side, is 88 wide.
        const int b = std::max(m_owner.m_borderSize, 0);
        const QRect face = all.adjusted(b, b, -b, -b);
        painter.fillRect(face, colorRefToQColor(m_owner.m_face));
        QRect textArea = face.adjusted(4, 0, -4, 0);
        if (m_owner.m_icon) {
            // The icon is a square of at most 16 and shrinks with the face: a face 12 high gives
            // an edge of 12, a face 20 high gives 16 with 2 free above and below. The text then
            // starts edge + 4 further right.
            const int edge = std::min(16, face.height());
            const QIcon icon = KvIconOf(m_owner.m_icon);
            icon.paint(&painter, QRect(textArea.left(), face.top() + (face.height() - edge) / 2, edge, edge));
            textArea.setLeft(textArea.left() + edge + 4);
        }
        painter.setPen(colorRefToQColor(m_owner.m_textColor));
        painter.setFont(m_owner.m_font ? *m_owner.m_font : font());
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_owner.m_text);
    }

private:
    CXTCaption& m_owner; // outlives the window: its destructor destroys it
};

CXTCaption::~CXTCaption()
{
    // The window goes before the icon because its painting reads m_icon through the owner
    // reference.
    DestroyWindow();
    if (m_icon)
        DestroyIcon(m_icon);
}

bool CXTCaption::Create(QWidget* parent, const QString& text, DWORD captionStyle, const QRect& rect, UINT id)
{
    if (m_window)
        return false;
    m_text = text;
    m_captionStyle = captionStyle;
    m_id = id;
    auto* window = new CWindow(parent, *this);
    window->setGeometry(rect);
    m_window = window;
    return true;
}

// Deleting clears the QPointer, so Create can make a new window afterwards. Without a window this
// deletes null, which does nothing.
void CXTCaption::DestroyWindow() { delete m_window.data(); }

void CXTCaption::SetCaptionColors(COLORREF border, COLORREF face, COLORREF text)
{
    m_border = border;
    m_face = face;
    m_textColor = text;
    if (m_window)
        m_window->update();
}

void CXTCaption::ModifyCaptionStyle(int borderSize, const QFont* font, const QString* text, HICON icon)
{
    m_borderSize = borderSize;
    if (font)
        m_font = *font;
    if (text)
        m_text = *text;
    if (icon) {
        if (m_icon)
            DestroyIcon(m_icon);
        // The object keeps a copy, so the caller still has its own handle to destroy.
        m_icon = CopyIcon(icon);
    }
    if (m_window)
        m_window->update();
}

void CXTCaption::UpdateCaption(const QString& text, HICON icon)
{
    m_text = text;
    if (m_icon)
        DestroyIcon(m_icon);
    m_icon = icon ? CopyIcon(icon) : nullptr;
    if (m_window)
        m_window->update();
}
