// PanelLayout: see PanelLayout.h.
#include "PanelLayout.h"

#include <shared/IDControlImpl.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// A snapshot of one control's dock, edges and size. It goes stale as soon as the control is given
// a new rectangle, so the placing code reads it again before relying on an edge. The value -1
// means unset, and it also stays in a field whose getter writes nothing.
struct Child {
    CComPtr<IDControl> control;
    tagEDockStyle dock = DockNone;
    int left = -1, top = -1, right = -1, bottom = -1, w = -1, h = -1;
    bool stretchWidth = false, stretchHeight = false;
};

Child s_read(IDControl* control)
{
    Child c;
    c.control = control;
    control->get_dock(&c.dock);
    control->get_left(&c.left);
    control->get_top(&c.top);
    control->get_right(&c.right);
    control->get_bottom(&c.bottom);
    control->get_width(&c.w);
    control->get_height(&c.h);
    // One variable serves both flag reads. It is cleared again before the second, so a getter that
    // writes nothing counts as false instead of repeating the width flag.
    VARIANT_BOOL flag = VARIANT_FALSE;
    control->get_noIntegralWidth(&flag);
    c.stretchWidth = flag != 0;
    flag = VARIANT_FALSE;
    control->get_noIntegralHeight(&flag);
    c.stretchHeight = flag != 0;
    return c;
}

void s_refresh(Child& c)
{
    // The local reference keeps the control held while the whole snapshot, its pointer included,
    // is overwritten.
    const CComPtr<IDControl> control = c.control;
    c = s_read(control);
}

template <class E>
struct WordValue {
    const char* word;
    E value;
};

// Sets value to the entry whose word matches (ignoring case); an unknown word
// leaves it as it was.
template <class E>
void s_parseWord(CString word, E& value, std::initializer_list<WordValue<E>> words)
{
    // The text is lower-cased in a copy, so the words in the tables must be written in lower case
    // or they can never match.
    word.MakeLower();
    for (const WordValue<E>& entry : words)
        if (word == entry.word) {
            value = entry.value;
            return;
        }
}

} // namespace

void KvParseHorizontalAlign(CString word, tagEHorizontalAlign& value)
{
    // No word maps to HorzAlignNone, so an attribute cannot switch alignment off; that value can
    // come in only by direct assignment.
    s_parseWord(word, value,
        {{"right", HorzAlignRight}, {"left", HorzAlignLeft}, {"center", HorzAlignCenter}, {"centre", HorzAlignCenter}});
}

void KvParseVerticalAlign(CString word, tagEVerticalAlign& value)
{
    s_parseWord(word, value,
        {{"top", VertAlignTop}, {"bottom", VertAlignBottom}, {"center", VertAlignCenter}, {"centre", VertAlignCenter}});
}

void KvParseControlFlow(CString word, tagEControlFlow& value)
{
    s_parseWord(word, value, {{"vertical", ControlFlowVertical}, {"horizontal", ControlFlowHorizontal}});
}

// "simple" is not in the table and therefore changes nothing: PanelSimple comes from the default
// in PanelLayout, and a style already set to PanelGroup stays.
void KvParsePanelStyle(CString word, tagEPanelStyle& value) { s_parseWord(word, value, {{"group", PanelGroup}}); }

void KvParsePadding(CString text, std::uint16_t& value)
{
    std::string s(text.GetString());
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    // Signs, inner blanks and empty text are refused. The limit of nine digits keeps the number at
    // or below 999999999, which fits an unsigned long, so stoul cannot throw.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    // Larger numbers wrap to 16 bits instead of being clamped: 65541 becomes 5.
    value = std::uint16_t(std::stoul(s) & 0xFFFFu);
}

void KvPlaceChildren(const std::vector<CComPtr<IDControl>>& controls, PanelRect rc, const PanelLayout& layout,
                     bool stretchy)
{
    // rc is a copy that shrinks as children are placed; at each step it is the room still free.
    // The caller's rectangle is untouched.
    const int hp = layout.hPadding, vp = layout.vPadding, hs = int(layout.hSpacing), vs = int(layout.vSpacing);
    rc.left += hp;
    rc.right -= hp;
    rc.top += vp;
    rc.bottom -= vp;

    std::vector<Child> children;
    for (const CComPtr<IDControl>& control : controls)
        children.push_back(s_read(control));

    // docking, first pass
    for (Child& c : children) {
        // Each docked child takes its strip from what earlier ones left, so the order of the
        // children decides who gets the corners. With rc.top 5, height 20 and spacing 5, a top
        // child covers 5 to 25 and the next starts at 30.
        switch (c.dock) {
        case DockTop:
            c.control->SetRect(rc.left, rc.top, rc.right, rc.top + c.h);
            rc.top += c.h + vs;
            break;
        case DockBottom:
            // This reserves the strip at the bottom, but the child is parked at rc.top for now.
            // Its left and right edges are final here, and the second pass keeps them while it
            // sets the vertical place.
            rc.bottom -= vs + c.h;
            c.control->SetRect(rc.left, rc.top, rc.right, rc.top + c.h);
            break;
        case DockLeft:
            c.control->SetRect(rc.left, rc.top, rc.left + c.w, rc.bottom);
            rc.left += c.w + hs;
            break;
        case DockRight:
            // As for the bottom: the strip is reserved and top and bottom are settled, while the
            // horizontal place waits for the second pass.
            rc.right -= hs + c.w;
            c.control->SetRect(rc.left, rc.top, rc.left + c.w, rc.bottom);
            break;
        default:
            break;
        }
        s_refresh(c);
    }
    // second pass: bottom-docked children stack downwards, right-docked rightwards
    int y = rc.bottom, x = rc.right;
    // Starting from the inner edge left by the first pass puts the earliest child nearest the
    // middle. With bottom 100, spacing 5 and heights 20 and 10, the first pass leaves rc.bottom at
    // 60; the children then go to 65 to 85 and 90 to 100.
    for (Child& c : children) {
        if (c.dock == DockBottom) {
            c.control->SetRect(c.left, y + vs, c.right, y + vs + c.h);
            y += vs + c.h;
        } else if (c.dock == DockRight) {
            x += hs + c.w;
            c.control->SetRect(x - c.w, c.top, x, c.bottom);
        }
        s_refresh(c);
    }
    // Filling waits until all strips are taken. It does not reduce rc, so several fill children
    // get the same rectangle and flowing children share it too.
    for (Child& c : children)
        if (c.dock == DockFill)
            c.control->SetRect(rc.left, rc.top, rc.right, rc.bottom);

    // These pointers refer into children, which must not grow or be reordered from here on.
    std::vector<Child*> flow;
    for (Child& c : children)
        if (c.dock == DockNone)
            flow.push_back(&c);
    // A left of 0 or more, set earlier or by a previous placement, wins over the flow's edge. The
    // call also refreshes the snapshot, so sizes read after it are current.
    const auto leftOr = [&](Child& c) {
        s_refresh(c);
        return c.left >= 0 ? c.left : rc.left;
    };
    // Vertical flow takes two walks: the first stacks the children from top to bottom, the second
    // sets their horizontal places and keeps the tops and bottoms.
    if (layout.flow == ControlFlowVertical) {
        const auto width = [&](const Child& c, int cx) { return stretchy && c.stretchWidth ? rc.right - cx : c.w; };
        if (layout.vAlign == VertAlignTop) {
            for (Child* c : flow) {
                const int cx = leftOr(*c);
                c->control->SetRect(cx, rc.top, cx + width(*c, cx), rc.top + c->h);
                rc.top += vs + c->h;
            }
        } else if (layout.vAlign == VertAlignCenter) {
            int sum = 0;
            for (Child* c : flow)
                sum += vs + c->h;
            // The sum holds one spacing too many, after the last child, so vs is added back. With
            // rc from 0 to 100, spacing 5 and heights 20 and 25, the sum is 55 and the stack
            // starts at (100 + 5 - 55) / 2 = 25, ending at 75.
            if (sum != 0)
                rc.top += (rc.bottom + vs - sum - rc.top) / 2;
            for (Child* c : flow) {
                s_refresh(*c);
                if (c->left < 0) {
                    // A width of -1 means the child has no size of its own, and it then reaches to
                    // the right edge.
                    const int w = width(*c, rc.left);
                    c->control->SetRect(rc.left, rc.top, w == -1 ? rc.right : rc.left + w, rc.top + c->h);
                } else {
                    c->control->SetRect(c->left, rc.top, c->left + width(*c, c->left), rc.top + c->h);
                }
                rc.top += vs + c->h;
            }
        } else if (layout.vAlign == VertAlignBottom) {
            // Walking backwards puts the last child at the bottom edge and keeps the children in
            // reading order.
            for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
                Child* c = *it;
                const int cx = leftOr(*c);
                c->control->SetRect(cx, rc.bottom - c->h, cx + width(*c, cx), rc.bottom);
                rc.bottom -= vs + c->h;
            }
        }
        const int half = (rc.right - rc.left) / 2;
        // The left used in the first walk is replaced here for the three named alignments;
        // HorzAlignNone matches no branch and keeps it. Centred, a width of 60 in 5 to 205 has
        // half 100 and goes to 75 to 135.
        for (Child* c : flow) {
            s_refresh(*c);
            // a stretching child spans the flow whatever left it had before, so a
            // second layout gives the same places as the first
            const int w = stretchy && c->stretchWidth ? rc.right - rc.left : c->right - c->left;
            if (layout.hAlign == HorzAlignLeft)
                c->control->SetRect(rc.left, c->top, rc.left + w, c->bottom);
            else if (layout.hAlign == HorzAlignCenter)
                c->control->SetRect(rc.left + half - w / 2, c->top, rc.left + half + w / 2, c->bottom);
            else if (layout.hAlign == HorzAlignRight)
                c->control->SetRect(rc.right - w, c->top, rc.right, c->bottom);
        }
        return;
    }
    // horizontal flow: stretchy children take the room left as rc stands when they are placed
    const auto width = [&](const Child& c) { return stretchy && c.stretchWidth ? rc.right - rc.left : c.w; };
    // Unlike the width, this gives the same room to each child, because rc.top and rc.bottom stay
    // fixed throughout horizontal flow.
    const auto height = [&](const Child& c) { return stretchy && c.stretchHeight ? rc.bottom - rc.top : c.h; };
    if (layout.hAlign == HorzAlignLeft) {
        for (Child* c : flow) {
            const int w = width(*c);
            c->control->SetRect(rc.left, rc.top, rc.left + w, rc.top + height(*c));
            rc.left += hs + w;
        }
    } else if (layout.hAlign == HorzAlignCenter) {
        int sum = 0;
        for (Child* c : flow)
            sum += hs + c->w; // the stored widths
        // The same correction for the trailing spacing as in the vertical case, this time along
        // the row.
        if (sum != 0)
            rc.left += (rc.right + hs - sum - rc.left) / 2;
        for (Child* c : flow) {
            const int w = width(*c);
            const int h = height(*c) == -1 ? rc.bottom - rc.top : height(*c);
            c->control->SetRect(rc.left, rc.top, rc.left + w, rc.top + h);
            rc.left += hs + w;
        }
    } else if (layout.hAlign == HorzAlignRight) {
        for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
            Child* c = *it;
            const int w = width(*c);
            c->control->SetRect(rc.right - w, rc.top, rc.right, rc.top + height(*c));
            rc.right -= hs + w;
        }
    }
    // The row's horizontal places are settled, so this walk sets the vertical ones. VertAlignNone
    // matches no branch and leaves the children where they are.
    for (auto it = flow.rbegin(); it != flow.rend(); ++it) {
        Child* c = *it;
        const int cx = leftOr(*c); // refreshed: the width and height placed above
        const int w = layout.vAlign == VertAlignTop && stretchy && c->stretchWidth ? rc.right - cx : c->right - cx;
        const int h = c->bottom - c->top;
        if (layout.vAlign == VertAlignTop) {
            c->control->SetRect(cx, rc.top, cx + w, rc.top + h);
        } else if (layout.vAlign == VertAlignCenter) {
            const int d = (rc.bottom - rc.top) / 2 - h / 2;
            c->control->SetRect(cx, rc.top + d, cx + w, rc.top + d + h);
        } else if (layout.vAlign == VertAlignBottom) {
            c->control->SetRect(cx, rc.bottom - h, cx + w, rc.bottom);
        }
        // In this walk rc.left matters only as the fallback for a child whose placed left is
        // negative.
        rc.left += hs + w;
    }
}

namespace {

// One walk over the children; `stretch` null for the flow panel's rules.
void s_measure(const std::vector<CComPtr<IDControl>>& children, std::size_t first, const PanelLayout& layout,
               PanelStretch* stretch, PanelExtent& e)
{
    // Sizes are gathered with one spacing for each counted child, and reaches (x and y) also carry
    // one spacing, which is why it is subtracted again when a reach is compared with an edge.
    const int hp = layout.hPadding, vp = layout.vPadding, hs = int(layout.hSpacing), vs = int(layout.vSpacing);
    const bool horizontal = layout.flow == ControlFlowHorizontal;
    for (std::size_t i = first; i < children.size(); ++i) {
        tagEDockStyle dock = DockNone;
        children[i]->get_dock(&dock);
        // This runs before the snapshot is taken, so that any size it gives the child is measured.
        InheritDockedSize(children[i], dock);
        Child c = s_read(children[i]);
        switch (c.dock) {
        case DockTop:
        case DockBottom: {
            if (c.h != -1)
                e.h += vs + c.h;
            // The layout panel compares widths with the spacing included, the flow panel without
            // it. With e.w 52, width 50 and spacing 5, the first gives 55 and the second stays at
            // 52.
            if (stretch)
                e.w = std::max(e.w, c.w + hs);
            else if (c.w != -1 && c.w > e.w)
                e.w = hs + c.w;
            // The children after a docked one are measured apart, by recursion, and folded in
            // here; the return then keeps the loop from counting them twice.
            PanelExtent rest;
            s_measure(children, i + 1, layout, stretch, rest);
            // The rest needs its content height or its reach below this child, whichever is
            // larger. With this bottom at 25, spacing 5 and the rest reaching 65, rest.y is 70 and
            // the reach adds 40.
            if (!stretch || c.bottom >= 0)
                e.h += std::max(rest.y - vs - c.bottom, rest.h);
            else
                e.h += rest.h;
            e.w = std::max({e.w, rest.w, rest.x - hs});
            return;
        }
        case DockLeft:
        case DockRight: {
            if (c.w != -1)
                e.w += hs + c.w;
            if (stretch)
                e.h = std::max(e.h, c.h + vs);
            else if (c.h != -1 && c.h > e.h)
                e.h = vs + c.h;
            PanelExtent rest;
            s_measure(children, i + 1, layout, stretch, rest);
            // The same rule turned sideways: the rest's reach counts from this child's right edge.
            if (!stretch || c.right >= 0)
                e.w += std::max(rest.x - hs - c.right, rest.w);
            else
                e.w += rest.w;
            e.h = std::max({e.h, rest.h, rest.y - vs});
            return;
        }
        case DockFill:
            e.h = std::max(e.h, c.h + vs);
            e.w = std::max(e.w, c.w + hs);
            break;
        default:
            if (stretch && (c.stretchWidth || c.stretchHeight)) {
                // The measuring pass blanks both sizes even when one flag is set, but only in the
                // snapshot; the control keeps its own.
                if (!stretch->pass) {
                    stretch->found = true; // unsized until the stretch pass
                    c.w = -1;
                    c.h = -1;
                } else {
                    // The room is what this walk has not yet used, so children that follow are not
                    // allowed for. Panel width 300, padding 5, e.w 65 and spacing 5 give 225.
                    if (c.stretchWidth)
                        c.control->put_width(stretch->panelWidth - hp - e.w - hs);
                    if (c.stretchHeight)
                        c.control->put_height(stretch->panelHeight - vp - vs - e.h);
                    // The sizes are read back because the control may settle on something other
                    // than what it was given.
                    c.control->get_width(&c.w);
                    c.control->get_height(&c.h);
                }
            }
            // Along the flow the latest child with a positive edge sets the reach; across it the
            // farthest one does.
            if (c.right > 0)
                e.x = horizontal ? hs + c.right : std::max(e.x, hs + c.right);
            if (c.bottom > 0)
                e.y = horizontal ? std::max(e.y, vs + c.bottom) : vs + c.bottom;
            // Sizes add up along the flow and compete across it: widths 40 and 60 with spacing 5
            // give 110 in a row and 65 in a column.
            if (c.w != -1)
                e.w = horizontal ? e.w + hs + c.w : std::max(e.w, hs + c.w);
            if (c.h != -1)
                e.h = horizontal ? std::max(e.h, vs + c.h) : e.h + vs + c.h;
            break;
        }
    }
}

} // namespace

void KvMeasureFlowChildren(const std::vector<CComPtr<IDControl>>& children, std::size_t first,
                           const PanelLayout& layout, PanelExtent& e)
{
    // The walk adds to e without clearing it, so a fresh measurement needs a zeroed extent.
    s_measure(children, first, layout, nullptr, e);
}

void KvMeasureLayoutChildren(const std::vector<CComPtr<IDControl>>& children, std::size_t first,
                             const PanelLayout& layout, PanelStretch& stretch, PanelExtent& e)
{
    // found is set but never cleared here, and the panel's width and height are read only while
    // pass is on, so the caller must fill them in before that walk. The stretch pass also resizes
    // the controls themselves.
    s_measure(children, first, layout, &stretch, e);
}
