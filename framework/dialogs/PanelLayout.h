// PanelLayout: what the flow panel and the docking layout panel share: their
// layout settings with the attribute words that set them, the placement of
// children in a rectangle (docking passes, fill, aligned flow), and the
// measuring walk over the children. Positions are set with the children's
// SetRect; nothing moves on screen until each child's own Pack. Divisions
// round toward zero. User-interface thread.
#pragma once

#include "PaneronLib.h"

#include <CString.h>
#include <TextConv.h>
#include <com/ComPtr.h>
#include <xml/XmlDocument.h>

#include <cstdint>
#include <utility>
#include <vector>

struct PanelLayout {
    tagEPanelStyle style = PanelSimple;
    tagEHorizontalAlign hAlign = HorzAlignLeft;
    tagEControlFlow flow = ControlFlowHorizontal;
    tagEVerticalAlign vAlign = VertAlignTop;
    std::uint16_t hPadding = 5, vPadding = 5;
    LONG hSpacing = 5, vSpacing = 5;
    int tabPage = -1; // "__4Tab": 1 for a tab control's page
};

struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Extents a measuring walk collects: horizontal and vertical reach of placed
// children, content width and height.
struct PanelExtent {
    int x = 0, y = 0, w = 0, h = 0;
};

// The attribute words (lower-cased, exact; paddings: decimal digits after
// trimming blanks and tabs). A word they do not know leaves the value unchanged.
void KvParseHorizontalAlign(CString word, tagEHorizontalAlign& value);
void KvParseVerticalAlign(CString word, tagEVerticalAlign& value);
void KvParseControlFlow(CString word, tagEControlFlow& value);
void KvParsePanelStyle(CString word, tagEPanelStyle& value);
void KvParsePadding(CString text, std::uint16_t& value);

// Places the children in rc (padding taken off first). stretchy: children
// whose noIntegralWidth/noIntegralHeight is set get the room left in the flow
// (the layout panel); the flow panel ignores the flags.
void KvPlaceChildren(const std::vector<CComPtr<IDControl>>& children, PanelRect rc, const PanelLayout& layout,
                     bool stretchy);

// The flow panel's measuring walk from child `first` on.
void KvMeasureFlowChildren(const std::vector<CComPtr<IDControl>>& children, std::size_t first,
                           const PanelLayout& layout, PanelExtent& e);

// The layout panel's walk: stretchy children count as unsized until the
// stretch pass, which gives them the room left of the panel's width and height.
struct PanelStretch {
    bool found = false; // a stretchy child was met while not stretching
    bool pass = false;  // stretching now
    int panelWidth = 0, panelHeight = 0;
};
void KvMeasureLayoutChildren(const std::vector<CComPtr<IDControl>>& children, std::size_t first,
                             const PanelLayout& layout, PanelStretch& stretch, PanelExtent& e);

// Reads the layout attributes of a panel's element (translated words, as
// the panels' descriptors give them); "Padding" and "Spacing" set both axes.
template <class Control>
void KvReadPanelLayout(Control& control, const XmlNode& element, PanelLayout& layout)
{
    CComBSTR text;
    const auto word = [&](const char* name, const char* fallback) {
        const bool present = control.GetStringAttribute(element, name, text, fallback, true);
        return std::pair<bool, CString>(present, CString(KvBstrToUtf8(text)));
    };
    KvParseHorizontalAlign(word("HorizontalAlign", "left").second, layout.hAlign);
    KvParsePadding(word("HorizontalPadding", "5").second, layout.hPadding);
    KvParseVerticalAlign(word("VerticalAlign", "top").second, layout.vAlign);
    KvParsePadding(word("VerticalPadding", "5").second, layout.vPadding);
    KvParsePanelStyle(word("PanelStyle", "simple").second, layout.style);
    KvParseControlFlow(word("ControlFlow", "horizontal").second, layout.flow);
    if (const auto [present, padding] = word("Padding", "5"); present) {
        KvParsePadding(padding, layout.hPadding);
        KvParsePadding(padding, layout.vPadding);
    }
    int number = 5;
    control.GetIntAttribute(element, "VerticalSpacing", number, 5);
    layout.vSpacing = number;
    control.GetIntAttribute(element, "HorizontalSpacing", number, 5);
    layout.hSpacing = number;
    if (control.GetIntAttribute(element, "Spacing", number, 5)) {
        layout.vSpacing = number;
        layout.hSpacing = number;
    }
    control.GetIntAttribute(element, "__4Tab", layout.tabPage, -1);
}
