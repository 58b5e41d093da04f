/*
 * Draws a report cell holding a size or count, a proportional bar and a percentage. Two styles
 * exist: a framed bar with the percentage inside it, or a separate solid bar with the percentage
 * to its right. Setters store figures and style and mark the prepared texts stale; the next draw
 * formats them again, computes the rectangles from the cell and paints from those. Fonts and text
 * widths are shared by all cells and made once, so the application object must exist before the
 * first cell.
 */
#include "CExtItemSize.h"

#include "CReportCellDrawing.h"

#include <CDriveCapacityFormat.h>
#include <CKVUtils.h>
#include <ViewHelpers.h>
#include <gdi/CDC.h>
#include <TextConv.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace {

// The module's fonts and widths, made by the first cell (owned by this function).
struct CBarFonts {
    QFont value;
    QFont outsidePercent;
    QFont insidePercent;
    int valueWidth = 0;
    int percentWidth = 0;
};

const CBarFonts& barFonts()
{
    // Built on the first call and kept, so a later change of the application font does not reach
    // these cells.
    static const CBarFonts fonts = [] {
        CBarFonts made;
        made.value = QApplication::font();
        made.outsidePercent = made.value;
        made.insidePercent = made.value;
        made.insidePercent.setWeight(QFont::Bold);
        // A Qt font is sized either in pixels or in points, and the unused unit reads -1, hence
        // the two branches: 12 pixels become 10, 9 points become 7.5. Very small fonts keep their
        // size.
        if (made.insidePercent.pixelSize() > 2)
            made.insidePercent.setPixelSize(made.insidePercent.pixelSize() - 2);
        else if (made.insidePercent.pointSizeF() > 2.0)
            made.insidePercent.setPointSizeF(made.insidePercent.pointSizeF() - 1.5);
        // Widths come from sample texts, not from the cell's own value, so the bars of a column
        // start and end alike in each row.
        made.valueWidth = QFontMetrics(made.value).horizontalAdvance(QStringLiteral("99999.9 MM"));
        made.percentWidth = QFontMetrics(made.outsidePercent).horizontalAdvance(QStringLiteral("100,0 %"));
        return made;
    }();
    return fonts;
}

// A text laid out once for drawing again and again.
QStaticText preparedText(const QString& text, const QFont& font)
{
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), font);
    return prepared;
}

// What drawText with AlignRight | AlignVCenter draws, from the laid-out text
// while it fits the rectangle (the painter in the font it was laid out in);
// a wider one is elided as drawText would.
void drawRightAligned(QPainter& p, const QRect& rect, const QStaticText& text, const QFont& font)
{
    const QSizeF size = text.size();
    if (size.width() <= rect.width()) {
        // QRect's right() is the last pixel inside, so the true edge is one further; the height
        // difference is halved to centre the text.
        p.drawStaticText(QPointF(rect.right() + 1 - size.width(), rect.top() + (rect.height() - size.height()) / 2.0),
                         text);
        return;
    }
    p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(text.text(), Qt::ElideRight, rect.width()));
}

const CDriveCapacityFormat& sizeFormat()
{
    static const CDriveCapacityFormat format(true); // the module's size formatter
    return format;
}

double clampFraction(double fraction)
{
    // Written as a negated comparison because any comparison with NaN is false; "fraction <= 0"
    // would let NaN through to the pixel arithmetic.
    if (!(fraction > 0.0)) // also NaN
        return 0.0;
    return fraction > 1.0 ? 1.0 : fraction;
}

} // namespace

CExtItemSize::CExtItemSize(std::uint64_t value, double fraction, COLORREF barColor)
    : m_value(value), m_fraction(clampFraction(fraction))
{
    barFonts();
    setBarColor(barColor);
}

void CExtItemSize::setFigures(std::uint64_t value, double fraction)
{
    m_value = value;
    m_fraction = clampFraction(fraction);
    m_hasTexts = false; // formatted and measured again at the next draw
}

// The two tints are derived here once instead of at each draw. The texts do not depend on the
// colour, so they stay valid.
void CExtItemSize::setBarColor(COLORREF color)
{
    m_barColor = color;
    m_lightColor = setColorLuminance(color, 0.95);
    m_mediumColor = setColorLuminance(color, 0.85);
}

// Count and showPercent matter to the separate style alone; the other one shows a size with its
// percentage whatever is passed.
void CExtItemSize::setStyle(bool separate, bool count, bool showPercent)
{
    if (separate) {
        m_isTextInside = false;
        m_isOutline = true;
        m_isCount = count;
        m_isPercentShown = showPercent;
    } else {
        m_isTextInside = true;
        m_isOutline = false;
        m_isCount = false;
        m_isPercentShown = true;
    }
    // The style decides both the value's format and the percentage's font, so texts laid out
    // before no longer fit.
    m_hasTexts = false;
}

int CExtItemSize::valueWidth()
{
    return barFonts().valueWidth;
}

int CExtItemSize::percentWidth()
{
    return barFonts().percentWidth;
}

CString CExtItemSize::formatValue(std::uint64_t value, bool count)
{
    if (count)
        return CKVUtils::formatDouble(double(value), 0);
    // One decimal from 1024 upwards; below that the value is whole bytes and a decimal would say
    // nothing.
    return sizeFormat().format(value, value >= 1024 ? 1 : 0);
}

CString CExtItemSize::formatPercent(double fraction)
{
    return CKVUtils::formatDouble(clampFraction(fraction) * 100.0, 1) + "%";
}

CString CExtItemSize::GetCaption(CXTPReportColumn* /*column*/) const
{
    // Formatted afresh, because the prepared texts may be stale or not made yet before a draw.
    return formatValue(m_value, m_isCount);
}

void CExtItemSize::_makeTexts()
{
    if (m_hasTexts)
        return;
    const CBarFonts& fonts = barFonts();
    m_valueText = preparedText(toQString(formatValue(m_value, m_isCount).view()), fonts.value);
    // The font has to match the one Draw sets for the same style, or the measured extent would be
    // wrong.
    m_percentText = preparedText(toQString(formatPercent(m_fraction).view()),
                                 m_isTextInside ? fonts.insidePercent : fonts.outsidePercent);
    // the extent decides whether an inside percentage fits the bar
    m_percentExtent = QSize(int(std::ceil(m_percentText.size().width())), int(std::ceil(m_percentText.size().height())));
    m_hasTexts = true;
}

// Works on plain numbers without a painter; right and bottom edges are exclusive. For a cell 300
// by 20, fraction 0.5, value width 80 and an outside percentage 50 wide: value 0 to 80, frame 84
// to 244, inner 86 to 242, filled 86 to 164, outline 84 to 164, percentage 247 to 297.
CExtItemSize::CGeometry CExtItemSize::computeGeometry(const CRect& cell, double fraction, bool percentOutside,
                                                      int valueWidth, int percentWidth)
{
    fraction = clampFraction(fraction);
    CGeometry g;
    const LONG L = cell.left, T = cell.top, R = cell.right, B = cell.bottom;
    // The value takes at most half the cell, so a narrow column still leaves room for the bar.
    const LONG V = std::min<LONG>((R - L) / 2, valueWidth);
    g.value = CRect(L, T, L + V, B);
    const LONG x0 = std::min<LONG>(L + V + 4, R);
    const LONG y0 = T + 3, y1 = B - 3, xr = R - 3;
    LONG x1 = xr;
    if (percentOutside) {
        x1 = xr - percentWidth - 3;
        // In a narrow cell the bar keeps 10 pixels at the percentage's expense. A cell 120 wide
        // with the widths above has the bar at 64 to 74 and the percentage cut to 77 to 117.
        if (x1 - x0 < 10)
            x1 = std::min<LONG>(x0 + 10, xr);
    }
    g.frame = CRect(x0, y0, x1, y1);
    g.inner = CRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2);
    const LONG innerWidth = std::max<LONG>(0, g.inner.right - g.inner.left);
    g.filled = CRect(g.inner.left, g.inner.top, g.inner.left + LONG(std::trunc(double(innerWidth) * fraction)),
                     g.inner.bottom);
    const LONG frameWidth = std::max<LONG>(0, x1 - x0);
    // At least one pixel, so a fraction of 0 still leaves a mark in the separate style, while the
    // filled part of the framed bar may be empty.
    const LONG w = std::max<LONG>(1, LONG(std::trunc(double(frameWidth) * fraction)));
    g.outline = CRect(x0, y0, x0 + w, y1);
    if (percentOutside) {
        g.percent = CRect(x1 + 3, T, std::min<LONG>(x1 + 3 + percentWidth, xr), B);
        // With no room left the rectangle collapses to zero width, which Draw tests before
        // painting the percentage.
        if (g.percent.left > g.percent.right)
            g.percent.left = g.percent.right;
    } else {
        g.percent = g.inner;
    }
    return g;
}

// The WCAG contrast ratio, from relative luminance: 1 for equal colours, 1.05 / 0.05 = 21 for
// black on white. The larger luminance goes on top, so the order of the arguments does not matter.
double CExtItemSize::contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

CExtItemSize::CPercentColors CExtItemSize::insidePercentColors(const QColor& preferred, const std::vector<QColor>& under)
{
    const auto worst = [&under](const QColor& text) {
        // Starts at the highest possible ratio, then drops to the least readable of the colours
        // beneath.
        double ratio = 21.0;
        for (const QColor& colour : under)
            ratio = std::min(ratio, contrastRatio(text, colour));
        return ratio;
    };
    // 4.5 is the WCAG minimum for normal text; a preferred colour that reaches it on each colour
    // beneath is kept, with no halo.
    if (worst(preferred) >= 4.5)
        return {preferred, QColor()};
    const QColor black(Qt::black), white(Qt::white);
    const bool dark = worst(black) >= worst(white);
    const QColor text = dark ? black : white;
    // When even the better of black and white falls short on some colour, a halo of the opposite
    // one separates the glyphs from the bar. An invalid colour means no halo.
    return {text, worst(text) >= 4.5 ? QColor() : (dark ? white : black)};
}

std::vector<QColor> CExtItemSize::colorsUnderPercent(const CGeometry& geometry, int textWidth, const QColor& light,
                                                     const QColor& bar)
{
    std::vector<QColor> under{light}; // the bar's empty part and the top of its gradient
    // The text is right-aligned, so the bar colour matters once the fill passes the text's left
    // edge. With the inner edge at 295 and a text 40 wide that edge is 255: a fill ending at 190
    // leaves just the light colour, one ending at 274 adds the bar's.
    const LONG textLeft = geometry.inner.right - textWidth;
    if (geometry.filled.Width() > 0 && textLeft < geometry.filled.right)
        under.push_back(bar);
    return under;
}

bool CExtItemSize::Draw(CXTPReportDrawArgs& args)
{
    if (!args.painter)
        return false;
    _makeTexts();
    QPainter& p = *args.painter;
    // The background goes first, since it covers the cell; it also yields the text colour for the
    // value and an outside percentage.
    const QColor textColor = drawCellBackground(args);
    // One is added because QRect's edges are inclusive and computeGeometry expects exclusive ones.
    const CRect cell(args.rect.left(), args.rect.top(), args.rect.right() + 1, args.rect.bottom() + 1);
    const bool outside = m_isPercentShown && !m_isTextInside;
    const CGeometry g = computeGeometry(cell, m_fraction, outside, valueWidth(), percentWidth());
    const CBarFonts& fonts = barFonts();
    const int textFlags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;

    p.setFont(fonts.value);
    p.setPen(textColor);
    drawRightAligned(p, toQRect(g.value), m_valueText, fonts.value);

    const QColor bar = colorRefToQColor(m_barColor);
    if (!m_isOutline) {
        if (g.frame.right > g.frame.left && g.frame.bottom > g.frame.top) {
            p.setPen(QPen(bar, 1));
            p.setBrush(colorRefToQColor(m_lightColor));
            // A one-pixel pen makes drawRect cover one pixel more than the given width and height,
            // hence the subtraction.
            p.drawRect(g.frame.left, g.frame.top, g.frame.Width() - 1, g.frame.Height() - 1);
        }
        if (g.inner.Width() > 0 && g.inner.Height() > 0 && g.filled.Width() > 0) {
            QLinearGradient gradient(0, g.filled.top, 0, g.filled.bottom);
            gradient.setColorAt(0, colorRefToQColor(m_lightColor));
            gradient.setColorAt(1, bar);
            p.fillRect(toQRect(g.filled), gradient);
        }
    } else if (g.outline.Height() > 0) {
        // The upper third is shaded and the rest solid: a height of 14 gives 4 and 10. Below 3
        // pixels the third is 0 and the solid part takes the whole bar.
        const LONG h = g.outline.Height() / 3;
        QLinearGradient gradient(0, g.outline.top, 0, g.outline.top + h);
        gradient.setColorAt(0, colorRefToQColor(m_mediumColor));
        gradient.setColorAt(1, bar);
        if (h > 0)
            p.fillRect(toQRect(CRect(g.outline.left, g.outline.top, g.outline.right, g.outline.top + h)), gradient);
        p.fillRect(toQRect(CRect(g.outline.left, g.outline.top + h, g.outline.right, g.outline.bottom)), bar);
        p.setPen(QPen(colorRefToQColor(addColorLuminance(m_barColor, -0.1)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(g.outline.left, g.outline.top, g.outline.Width() - 1, g.outline.Height() - 1);
    }

    if (m_isPercentShown) {
        const QRect percentRect = toQRect(g.percent);
        const QString percent = m_percentText.text();
        if (m_isTextInside) {
            // inside only when it fits the bar well enough to be read
            if (0.66 * m_percentExtent.width() < g.inner.Width()) {
                p.setFont(fonts.insidePercent);
                // against the bar under it, not the cell: the palette's text colour may be light
                const CPercentColors colors = insidePercentColors(
                    textColor, colorsUnderPercent(g, m_percentExtent.width(), colorRefToQColor(m_lightColor), bar));
                if (colors.halo.isValid()) {
                    const QFontMetrics metrics(fonts.insidePercent);
                    const QRect box = metrics.boundingRect(percentRect, textFlags, percent);
                    QPainterPath glyphs;
                    glyphs.addText(QPointF(box.left(), box.top() + metrics.ascent()), fonts.insidePercent, percent);
                    p.save();
                    p.setRenderHint(QPainter::Antialiasing);
                    // The outline is stroked before the fill, so that its inner half is covered
                    // and the glyphs keep their full shape.
                    p.strokePath(glyphs, QPen(colors.halo, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.fillPath(glyphs, colors.text);
                    p.restore();
                } else {
                    p.setPen(colors.text);
                    drawRightAligned(p, percentRect, m_percentText, fonts.insidePercent);
                }
            }
        } else if (percentRect.width() > 0) {
            p.setFont(fonts.outsidePercent);
            p.setPen(textColor);
            drawRightAligned(p, percentRect, m_percentText, fonts.outsidePercent);
        }
    }
    return true;
}

void CExtItemSize::GetSortKey(CXTPReportColumn* /*column*/, CXTPReportSortKey& key) const
{
    // Sorting uses the raw number, since formatted texts with differing units would not compare in
    // order of size.
    sortKeyOf(m_value, key);
}
