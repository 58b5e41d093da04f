// CPieElement: the folder page's three-part pie chart, antialiased, each part
// filled with a diagonal gradient of its colour and edged with a darker
// half-transparent arc, over a soft shadow. Values are shares of their sum;
// negative or non-finite values count as 0, so no part leaves 0..360 degrees.
// Angles are degrees clockwise from the positive x axis. UI thread only.
#pragma once

#include "CViewWindow.h"

#include <CColor.h>

#include <QBrush>
#include <QColor>
#include <QPointF>

class QPainter;
class QPen;

class CPieElement : public CViewWindow::CSimpleUIElement {
public:
    using CColor = NChartSystem::NUtils::CColor;
    static constexpr double kStartDegrees = 10.0;

    CPieElement();

    void paint(CDC* dc) override;

    virtual void setValues(double value1, double value2, double value3);
    virtual void setColors(const CColor& color1, const CColor& color2, const CColor& color3);
    // Fills the pie part of the bounding ellipse; centre overrides the centre (the shadow).
    virtual void fillPie(QPainter& graphics, double startDegrees, double endDegrees, const QBrush& brush,
                         const QPointF* centre);
    virtual QColor toArgbHalfAlpha(const CColor& color);
    virtual double degreesToRadians(double degrees);
    virtual void drawRadius(QPainter& graphics, const QPen& pen, double degrees);
    virtual void drawArc(QPainter& graphics, double startDegrees, double endDegrees, const QPen& pen);
    virtual QPointF toPointF(const QPointF& point) { return point; }
    virtual QColor toArgb(const CColor& color);

    // The start and sweep of part i (0..2) as the next paint draws them.
    double getStartDegrees(int part) const;
    double getSweepDegrees(int part) const;
    double getValue(int part) const { return m_values[part]; }
    const CColor& getColor(int part) const { return m_colors[part]; }

private:
    double m_values[3];
    CColor m_colors[3];
    QPointF m_centre{70, 65};
    QPointF m_radii{55, 55};
    QBrush m_brushes[3];
    QBrush m_shadowBrush;
};
