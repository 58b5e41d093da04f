#include "CMyItem.h"

#include "CReportCellDrawing.h"

#include <ViewHelpers.h>
#include <gdi/CDC.h>

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double clampFraction(double fraction)
{
    if (!(fraction > 0.0))
        return 0.0;
    return fraction > 1.0 ? 1.0 : fraction;
}

// Blends a with b by t (0..1).
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                  int(a.blue() + (b.blue() - a.blue()) * t));
}

} // namespace

CMyItem::CMyItem(double fraction, bool pinned) : m_fraction(clampFraction(fraction)), m_isPinned(pinned) {}

void CMyItem::setGradientColors(bool set, COLORREF k0, COLORREF k3, COLORREF k2)
{
    m_hasColors = set;
    m_k0 = k0, m_k3 = k3, m_k2 = k2;
}

CRect CMyItem::barRect(const CRect& cell, double fraction)
{
    const double x = clampFraction(fraction);
    const LONG width = std::max<LONG>(0, LONG(std::trunc(double(cell.right - cell.left - 10) * x + 0.5)));
    return CRect(cell.left + 5, cell.top + 3, cell.left + 5 + width, cell.bottom - 3);
}

bool CMyItem::Draw(CXTPReportDrawArgs& args)
{
    if (!args.painter)
        return false;
    QPainter& p = *args.painter;
    drawCellBackground(args);
    const CRect cell(args.rect.left(), args.rect.top(), args.rect.right() + 1, args.rect.bottom() + 1);
    const CRect full = barRect(cell, 1.0);
    const CRect used = barRect(cell, m_fraction);
    if (full.Width() <= 0 || full.Height() <= 0)
        return true;
    p.fillRect(QRect(full.left, full.top, full.Width(), full.Height()), Qt::white);

    // The six surround colours: left top, mid top, right top, right bottom, mid bottom, left bottom.
    QColor surround[6];
    QColor centre;
    if (m_hasColors) {
        surround[0] = colorRefToQColor(addColorLuminance(m_k0, 0.1));
        surround[1] = colorRefToQColor(addColorLuminance(m_k3, 0.1));
        surround[2] = colorRefToQColor(addColorLuminance(m_k2, 0.1));
        surround[3] = colorRefToQColor(addColorLuminance(m_k2, -0.1));
        surround[4] = colorRefToQColor(addColorLuminance(m_k3, -0.1));
        surround[5] = colorRefToQColor(addColorLuminance(m_k0, -0.1));
        centre = colorRefToQColor(m_k3);
    } else {
        const COLORREF defaults[6] = {0x00FF00, 0x99F7FC, 0x0000FF, 0x03034E, 0x034E48, 0x003B00};
        for (int i = 0; i < 6; ++i)
            surround[i] = colorRefToQColor(defaults[i]);
        centre = colorRefToQColor(0x53D5DD);
    }
    // The path gradient over the hexagon, rasterised column by column: along x
    // the colour runs left -> mid -> right, along y from the top edge through
    // the centre line to the bottom edge (clamped outside the full bar).
    const int mid = (full.left + full.right) / 2;
    for (LONG x = used.left; x < used.right; ++x) {
        double t; // 0 at the left, 0.5 at mid, 1 at the right
        QColor top, bottom;
        if (x <= mid) {
            t = mid > full.left ? double(x - full.left) / double(mid - full.left) : 0.0;
            top = mix(surround[0], surround[1], t);
            bottom = mix(surround[5], surround[4], t);
        } else {
            t = full.right - 1 > mid ? double(x - mid) / double(full.right - 1 - mid) : 1.0;
            top = mix(surround[1], surround[2], std::min(1.0, t));
            bottom = mix(surround[4], surround[3], std::min(1.0, t));
        }
        // nearer the centre point the centre colour shows through
        const double dx = std::abs(double(x - mid)) / std::max(1.0, double(full.right - full.left) / 2.0);
        const QColor line = mix(centre, mix(top, bottom, 0.5), std::min(1.0, dx));
        QLinearGradient gradient(0, full.top, 0, full.bottom);
        gradient.setColorAt(0, top);
        gradient.setColorAt(0.5, line);
        gradient.setColorAt(1, bottom);
        p.fillRect(QRect(int(x), full.top, 1, full.Height()), gradient);
    }
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(full.left, full.top, full.Width() - 1, full.Height() - 1);
    return true;
}

void CMyItem::GetSortKey(CXTPReportColumn* /*column*/, CXTPReportSortKey& key) const
{
    key.isPinned = m_isPinned;
    key.number = CXTPReportSortKey::orderOf(m_fraction);
}
