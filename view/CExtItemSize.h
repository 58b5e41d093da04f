// CExtItemSize: the report cell that shows a value (bytes or a count) beside a
// proportional bar of a fraction, optionally with the fraction as a
// percentage; sorts by the value. User-interface thread (it measures fonts).
//
// The fraction is clamped to 0..1 when the cell is made, so a size above its
// parent's or free space above capacity never draws past the cell.
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <ColorHLS.h>
#include <WinGeometry.h>

#include <QColor>
#include <QSize>
#include <QStaticText>

#include <cstdint>
#include <vector>

class QFont;

class CExtItemSize : public CXTPReportRecordItem {
public:
    // Where the pieces of one cell go (GDI-style rectangles: right and bottom exclusive).
    struct CGeometry {
        CRect value;    // the value text
        CRect frame;    // (X0, Y0, X1, Y1): the bar's frame
        CRect inner;    // the frame less 2 pixels on each side
        CRect filled;   // the part of inner that the fraction fills (filled style)
        CRect outline;  // the drawn bar of the outline style (at least 1 pixel wide)
        CRect percent;  // the percentage text
    };

    CExtItemSize(std::uint64_t value, double fraction, COLORREF barColor);

    // Newer figures of the same cell (a refill during a scan): its texts are
    // made again when it is next drawn.
    void setFigures(std::uint64_t value, double fraction);
    virtual void setBarColor(COLORREF color);
    // separate: outlined bar with the percentage beside it; else the default
    // (filled bar, percentage inside, bytes).
    virtual void setStyle(bool separate, bool count, bool showPercent);

    bool Draw(CXTPReportDrawArgs& args) override;
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;
    static void sortKeyOf(std::uint64_t value, CXTPReportSortKey& key) { key.number = value; }
    CString GetCaption(CXTPReportColumn* column) const override;

    std::uint64_t getValue() const { return m_value; }
    double getFraction() const { return m_fraction; }
    bool isOutlineStyle() const { return m_isOutline; }
    bool isTextInside() const { return m_isTextInside; }
    bool isPercentShown() const { return m_isPercentShown; }
    COLORREF getBarColor() const { return m_barColor; }

    // The layout of a cell rectangle; valueWidth and percentWidth are the
    // module's W_v and W_p (the widest value and percentage texts).
    static CGeometry computeGeometry(const CRect& cell, double fraction, bool percentOutside, int valueWidth,
                                     int percentWidth);
    // The module's W_v and W_p in its fonts.
    static int valueWidth();
    static int percentWidth();
    // The value as shown: a count in the number format, bytes with a unit.
    static CString formatValue(std::uint64_t value, bool count);
    // The fraction as a percentage with one decimal and "%".
    static CString formatPercent(double fraction);
    // The colours of the percentage inside the bar: the preferred (text) colour
    // when it stands out from every colour under the text by a contrast ratio
    // of at least 4.5, else black or white, whichever stands out more; when
    // even that falls short (a gradient from near white to a mid-dark bar), a
    // halo of the other of the two rings the glyphs (invalid: no halo).
    struct CPercentColors {
        QColor text;
        QColor halo;
    };
    static CPercentColors insidePercentColors(const QColor& preferred, const std::vector<QColor>& under);
    // The contrast ratio of two colours ((L1 + 0.05) / (L2 + 0.05) of their relative luminances).
    static double contrastRatio(const QColor& a, const QColor& b);
    // The colours under an inside percentage of that width, right-aligned in
    // the inner rectangle: the light colour, and the bar colour where the
    // text reaches the filled part (its gradient runs from light to bar).
    static std::vector<QColor> colorsUnderPercent(const CGeometry& geometry, int textWidth, const QColor& light,
                                                  const QColor& bar);

private:
    // Formats and lays out the texts once (again after setFigures).
    void _makeTexts();

    std::uint64_t m_value;
    double m_fraction;
    COLORREF m_barColor = 0;
    COLORREF m_lightColor = 0;
    COLORREF m_mediumColor = 0;
    // laid out once per figure, in the fonts they are drawn in
    QStaticText m_valueText;
    QStaticText m_percentText;
    QSize m_percentExtent;
    bool m_hasTexts = false;
    bool m_isTextInside = true;
    bool m_isPercentShown = true;
    bool m_isOutline = false;
    bool m_isCount = false;
};
