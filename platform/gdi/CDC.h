// CDC: the device context the ported painting code draws through, a thin
// wrapper of a live QPainter (valid for the call that receives it). GDI rules
// kept: rectangles have exclusive right/bottom edges, Rectangle() outlines
// with the pen and fills with the brush, an inverted rectangle draws nothing,
// the window origin shifts what is drawn. User-interface thread only.
#pragma once

#include "../ColorHLS.h"
#include "../KvExport.h"
#include "../WinGeometry.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QIcon;
class QPainter;

// A COLORREF (0x00BBGGRR) from its parts, and the colour a QPainter takes.
constexpr COLORREF makeColorRef(int red, int green, int blue) {
    return COLORREF(red & 0xff) | (COLORREF(green & 0xff) << 8) | (COLORREF(blue & 0xff) << 16);
}
KV_EXPORT QColor colorRefToQColor(COLORREF color);

// CRect helpers with GDI meaning (right and bottom exclusive).
inline bool isRectEmpty(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool ptInRect(const CRect& r, const QPoint& p) {
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}
inline CRect offsetRect(const CRect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// The pixels a GDI rectangle covers; an inverted one gives an empty QRect.
KV_EXPORT QRect toQRect(const CRect& r);

class KV_EXPORT CDC {
public:
    // Pen and brush start as GDI's stock objects: a black one-pixel pen, a white brush.
    explicit CDC(QPainter& painter);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    QPainter& painter() { return m_painter; }

    // The logical point shown at the device's top-left corner.
    void SetWindowOrg(int x, int y);
    QPoint GetWindowOrg() const { return m_windowOrg; }

    void SetPen(COLORREF color, int width = 1);
    void SetNullPen();
    void SetBrush(COLORREF color);
    void SetNullBrush();

    // Outlined with the pen, filled with the brush: drawRect(l, t, r-l-1, b-t-1).
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const CRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void FillSolidRect(const CRect& r, COLORREF color);

    void SelectFont(const QFont& font) { m_font = font; }
    const QFont& GetFont() const { return m_font; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    COLORREF GetTextColor() const { return m_textColor; }
    // Width and height of a single line of text in the selected font.
    QSize GetTextExtent(const QString& text) const;
    // Single line, top-aligned, left or right; the background stays (transparent mode).
    void DrawText(const QString& text, const CRect& r, bool alignRight);

    void DrawIcon(const QIcon& icon, int x, int y, int width, int height);

private:
    QPainter& m_painter;
    QPoint m_windowOrg;
    QFont m_font;
    COLORREF m_textColor = 0;
};

// A two-colour linear gradient over the rectangle, left to right when
// horizontal, else top to bottom; equal colours fill solid. Nothing for an
// empty or inverted rectangle.
KV_EXPORT void GradientFill(CDC& dc, const CRect& r, COLORREF from, COLORREF to, bool horizontal);
