// CMyItem: the drives list's used-space cell: a gradient bar of the used
// fraction (colour 0 on the left through colour 3 to colour 2, lighter at the
// top, darker at the bottom) on a white full bar; sorts by the fraction with
// the summary row pinned last. User-interface thread.
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <ColorHLS.h>
#include <WinGeometry.h>

class CMyItem : public CXTPReportRecordItemText {
public:
    // The fraction is clamped to 0..1 (free space above capacity, sizes above the parent's).
    CMyItem(double fraction, bool pinned);

    virtual void setGradientColors(bool set, COLORREF k0, COLORREF k3, COLORREF k2);

    bool Draw(CXTPReportDrawArgs& args) override;
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;

    double getFraction() const { return m_fraction; }
    bool isPinned() const { return m_isPinned; }
    // The bar of fraction x in the cell (L+5, T+3, L+5+round((R-L-10)·x), B-3), x clamped.
    static CRect barRect(const CRect& cell, double fraction);

private:
    double m_fraction;
    bool m_isPinned;
    bool m_hasColors = false;
    COLORREF m_k0 = 0, m_k3 = 0, m_k2 = 0;
};
