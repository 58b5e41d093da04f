// CDWindow: the window control's attributes, layout, events and nested dialogs.
#include "CDWindow.h"

#include "CDMFCEngine.h"
#include "CEngineDialog.h"

#include <PathRules.h>
#include <TextConv.h>
#include <com/Enumerators.h>
#include <shared/OmnivellPaths.h>

#include <QAbstractButton>

#include <memory>

using namespace PathRules;

CDWindow::CDWindow() = default;
CDWindow::~CDWindow() = default;

// The dialog pointer is kept only together with a window, so passing a null window detaches both.
// Much of the class tests m_dialog and m_window separately, because CleanUp clears m_dialog alone.
HRESULT CDWindow::AttachWindow(QWidget* window, IDialogWindow* dialog) noexcept
{
    m_window = window;
    m_dialog = window ? dialog : nullptr;
    return S_OK;
}

// Reads the descriptor in stages: the common attributes first, then the window's own, and only
// then are they applied to the attached window. AttachWindow has to run before this for the title,
// flags and rectangle to reach a real window; without one, the values are just stored.
HRESULT CDWindow::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        CComBSTR startPosition;
        bool showInTaskbar = false, alwaysOnTop = false, hideSizeGrip = false, useAssocIcon = false;
        GetStringAttribute(element, "AcceptButtonName", m_acceptButtonName, "", false);
        GetStringAttribute(element, "CancelButtonName", m_cancelButtonName, "", false);
        GetStringAttribute(element, "StartPosition", startPosition, "windowsdefaultlocation", false);
        GetBoolAttribute(element, "ShowInTaskbar", showInTaskbar, false);
        GetBoolAttribute(element, "AlwaysOnTop", alwaysOnTop, false);
        GetBoolAttribute(element, "HideSizeGrip", hideSizeGrip, false);
        if (!GetStringAttribute(element, "Icon", m_icon, "", false))
            m_icon.Empty();
        GetBoolAttribute(element, "UseAssocIcon", useAssocIcon, false);
        const QString position = QString::fromStdU16String(std::u16string(KvBstrView(startPosition)));
        // The comparison ignores case. Any other text, including the default, leaves
        // m_startPosition at the value it already had.
        if (position.compare(QLatin1String("centerscreen"), Qt::CaseInsensitive) == 0)
            m_startPosition = CenterScreen;
        else if (position.compare(QLatin1String("centerparent"), Qt::CaseInsensitive) == 0)
            m_startPosition = CenterParent;
        if (useAssocIcon)
            m_useAssocIcon = VARIANT_TRUE;
        if (hideSizeGrip)
            m_hideSizeGrip = VARIANT_TRUE;
        // The attribute's presence is tested as well as its value, because showInTaskbar is also
        // false when the attribute is absent. Without that test, every top-level window lacking
        // the attribute would become a tool window.
        if (m_window && m_dialog && !m_dialog->isChildWindow() && element && element.hasAttribute("ShowInTaskbar"))
            m_window->setWindowFlag(Qt::Tool, !showInTaskbar);
        // A value of -1 means unset, and the window is moved only when all four values are known.
        // A child window goes to 0, 0 and takes just the size, while a top-level window also takes
        // the declared position.
        if (m_dialog && m_left != -1 && m_top != -1 && m_width != -1 && m_height != -1) {
            if (m_dialog->isChildWindow())
                m_dialog->setWindowRect(0, 0, m_width, m_height);
            else
                m_dialog->setWindowRect(m_left, m_top, m_width, m_height);
        }
        m_parent = parent;
        if (m_window)
            m_window->setWindowTitle(QString::fromStdU16String(std::u16string(KvBstrView(m_text))));
        if (alwaysOnTop)
            put_AlwaysOnTop(VARIANT_TRUE);
        // Remembered in a flag because Pack overwrites m_height. While the flag is set, each
        // measuring Pack takes the content's height, even if that is smaller than the present one.
        if (m_height < 0)
            m_heightUnset = true;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDWindow::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_events.bind(*this, KvDescriptorNode(descriptor));
        return S_OK;
    });
}

// Handlers are dropped before the base class cleans up, so no script handler bound here can run
// during that step. With m_dialog null, later calls to Close, StartTimer and StopTimer do nothing
// and return S_OK.
HRESULT CDWindow::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_events.clear();
        m_dialog = nullptr;
        return CDFormStateImpl::CleanUp();
    });
}

// ---- visibility

HRESULT CDWindow::put_visible(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        VARIANT_BOOL canChange = VARIANT_TRUE;
        OnVisibleChanging(&canChange);
        // Only an exact VARIANT_TRUE lets the change go on. A refusal still returns S_OK, so the
        // caller can't tell it from success by the result code.
        if (canChange != VARIANT_TRUE)
            return S_OK;
        if (value == VARIANT_TRUE && m_dialog)
            m_dialog->restoreStyle();
        if (!m_window)
            return S_OK;
        m_window->setVisible(value != 0);
        if (value != 0) {
            m_window->raise();
            m_window->activateWindow();
            // The stored rectangle is applied after the window is shown, and only if both sizes
            // are positive, so an unmeasured window keeps its own geometry.
            if (m_dialog && m_width > 0 && m_height > 0)
                m_dialog->setWindowRect(m_left, m_top, m_width, m_height);
            m_window->update();
        }
        // Fires for each accepted call while a window exists, even when the visibility was already
        // the requested one.
        OnVisibleChanged();
        return S_OK;
    });
}

// ---- layout

HRESULT CDWindow::SetRect(int left, int top, int right, int bottom) noexcept
{
    // A negative right or bottom makes the whole call a no-op and the old rectangle stays.
    // Otherwise only the fields change: SetRect(10, 20, 310, 220) stores a width of 300 and a
    // height of 200, and the window itself moves later, in _layOut or put_visible.
    if (right < 0 || bottom < 0)
        return S_OK;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_width = right - left;
    m_height = bottom - top;
    return S_OK;
}

// Adds up the space the children need, in their order. A docked child takes a strip, and
// everything after it is measured by a recursive call as the content of what remains. The index is
// shared by reference, so the nested call consumes all the remaining children and the caller's
// loop then ends.
void CDWindow::_measureDocked(std::size_t& index, Totals& t)
{
    while (index < m_children.size()) {
        IDControl* child = m_children[index++];
        tagEDockStyle dock = DockNone;
        child->get_dock(&dock);
        // This comes before the size getters, so any size it gives the child is counted in the
        // totals.
        InheritDockedSize(child, dock);
        int left = -1, top = -1, right = -1, bottom = -1, width = -1, height = -1;
        child->get_left(&left);
        child->get_top(&top);
        child->get_right(&right);
        child->get_bottom(&bottom);
        child->get_width(&width);
        child->get_height(&height);
        if (dock == DockTop || dock == DockBottom) {
            if (height >= 0)
                t.height += height;
            if (width >= 0)
                t.width = std::max(t.width, width);
            Totals nested;
            _measureDocked(index, nested);
            // The rest adds either its own height or the distance its lowest undocked child
            // reaches below this strip, whichever is larger. Take a top strip 200 wide and 30 high
            // with bottom 30, followed by a left child of 80 by 100: the nested totals are 80 by
            // 100, so the height is 30 + max(0 - 30, 100) = 130 and the width is 200.
            t.height += std::max(nested.bottom - bottom, nested.height);
            t.width = std::max({t.width, nested.width, nested.right});
        } else if (dock == DockLeft || dock == DockRight) {
            if (width >= 0)
                t.width += width;
            if (height >= 0)
                t.height = std::max(t.height, height);
            Totals nested;
            _measureDocked(index, nested);
            t.width += std::max(nested.right - right, nested.width);
            t.height = std::max({t.height, nested.height, nested.bottom});
        } else if (dock == DockFill) {
            // Unset sizes of -1 drop out here, because the totals start at 0 and max keeps the
            // larger value.
            t.height = std::max(t.height, height);
            t.width = std::max(t.width, width);
        } else {
            t.right = std::max(t.right, right);
            t.bottom = std::max(t.bottom, bottom);
            t.width = std::max(t.width, width);
            t.height = std::max(t.height, height);
        }
    }
}

// Has two modes. With bResize set, it arranges the children in the existing window through
// _layOut. Otherwise it measures the content and computes this control's rectangle without
// touching the window.
HRESULT CDWindow::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (bResize) {
            _layOut(bResize);
            return S_OK;
        }
        // Children are packed first, so that their own sizes are settled before _measureDocked
        // reads them.
        for (const CComPtr<IDControl>& child : m_children)
            child->Pack(VARIANT_FALSE);
        Totals totals;
        std::size_t index = 0;
        _measureDocked(index, totals);
        if (m_left == -1)
            m_left = 120;
        if (m_top == -1)
            m_top = 120;
        const bool resizable = m_window && m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
        const int f = DialogFrame::frame(resizable);
        const int c = DialogFrame::kCaption;
        const bool child = m_dialog && m_dialog->isChildWindow();
        // The stored size includes frame and caption, while the totals describe content only, so
        // the frame is taken off for the comparison and put back below.
        m_height -= 2 * f + c;
        m_width -= 2 * f;
        bool widthGrown = false, heightGrown = false;
        const int widthNeed = std::max(totals.right, totals.width);
        if (m_width < widthNeed) {
            m_width = widthNeed;
            widthGrown = true;
        }
        const int heightNeed = std::max(totals.bottom, totals.height);
        // Width can only grow to fit, but an unset height follows the content in both directions.
        // A declared height is kept when the content needs less.
        if ((heightNeed > 0 && m_height < heightNeed) || m_heightUnset) {
            m_height = heightNeed;
            heightGrown = true;
        }
        // A top-level window always gets its frame back. A child window gets it back only in a
        // direction that did not grow, where it restores what was subtracted. If f were 4 and c
        // 20, a height of 100 would become 72; content of 90 would then give 118 for a top-level
        // window and 90 for a child.
        if (!widthGrown || !child)
            m_width += 2 * f;
        if (!heightGrown || !child)
            m_height += 2 * f + c;
        m_right = m_left + m_width;
        m_bottom = m_top + m_height;
        return S_OK;
    });
}

// Arranges the children in several passes over one shrinking rectangle, the area. Docked strips
// are cut from it in child order, so an earlier child gets the longer edge, and fill and undocked
// children use what is left.
void CDWindow::_layOut(VARIANT_BOOL bResize)
{
    if (m_dialog) {
        int left = 0, top = 0, width = 0, height = 0;
        m_dialog->windowRect(left, top, width, height);
        // A top-level window is resized to the stored size at its present position, while a child
        // window keeps its current size. Only the position is read back into the fields; m_width
        // and m_height stay as they were.
        m_dialog->setWindowRect(left, top, m_dialog->isChildWindow() ? width : m_width,
                                m_dialog->isChildWindow() ? height : m_height);
        m_dialog->windowRect(m_left, m_top, width, height);
    }
    int areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    if (m_dialog)
        m_dialog->clientSize(areaRight, areaBottom);
    else if (m_window) {
        areaRight = m_window->width();
        areaBottom = m_window->height();
    }
    struct Geometry {
        tagEDockStyle dock = DockNone;
        int left = -1, top = -1, right = -1, bottom = -1, width = -1, height = -1;
    };
    // Docks and sizes are read once, before any SetRect, so that all passes work from the same
    // numbers even if placing a child changes the size it reports.
    std::vector<Geometry> geometry(m_children.size());
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        IDControl* child = m_children[i];
        Geometry& g = geometry[i];
        child->get_dock(&g.dock);
        child->get_width(&g.width);
        child->get_height(&g.height);
    }
    // Top and left children get their final place here. Bottom and right children only reserve
    // space and get a provisional rectangle, whose extent along the edge is kept. In a 400 by 300
    // area, a top strip of 30 and a bottom strip of 20 leave the area from 30 to 280.
    for (std::size_t i = 0; i < m_children.size(); ++i) { // first pass
        const Geometry& g = geometry[i];
        IDControl* child = m_children[i];
        if (g.dock == DockTop) {
            child->SetRect(areaLeft, areaTop, areaRight, areaTop + g.height);
            areaTop += g.height;
        } else if (g.dock == DockLeft) {
            child->SetRect(areaLeft, areaTop, areaLeft + g.width, areaBottom);
            areaLeft += g.width;
        } else if (g.dock == DockBottom) {
            child->SetRect(areaLeft, areaTop, areaRight, areaTop + g.height);
            areaBottom -= g.height;
        } else if (g.dock == DockRight) {
            child->SetRect(areaLeft, areaTop, areaLeft + g.width, areaBottom);
            areaRight -= g.width;
        }
    }
    // The reserved strips begin where the remaining area ends, and they are filled outwards in
    // child order. With bottom strips of 20 and 10 in a height of 300, y starts at 270: the first
    // gets 270 to 290 and the second 290 to 300.
    int y = areaBottom, x = areaRight;
    for (std::size_t i = 0; i < m_children.size(); ++i) { // second pass
        const Geometry& g = geometry[i];
        IDControl* child = m_children[i];
        int left = -1, top = -1, right = -1, bottom = -1;
        child->get_left(&left);
        child->get_top(&top);
        child->get_right(&right);
        child->get_bottom(&bottom);
        if (g.dock == DockBottom) {
            child->SetRect(left, y, right, y + g.height);
            y += g.height;
        } else if (g.dock == DockRight) {
            child->SetRect(x, top, x + g.width, bottom);
            x += g.width;
        }
    }
    // Runs after all strips are cut, since only then is the area final. Several fill children all
    // receive the same rectangle.
    for (std::size_t i = 0; i < m_children.size(); ++i) // third pass
        if (geometry[i].dock == DockFill)
            m_children[i]->SetRect(areaLeft, areaTop, areaRight, areaBottom);
    // Undocked children form a row from the area's left edge with gaps of 5. Widths of 50 and 70
    // starting at 0 give lefts of 0 and 55, and leave flowX at 130.
    int flowX = areaLeft;
    for (std::size_t i = 0; i < m_children.size(); ++i) // fourth pass
        if (geometry[i].dock == DockNone) {
            m_children[i]->SetRect(flowX, areaTop, flowX + geometry[i].width, areaTop + geometry[i].height);
            flowX += geometry[i].width + 5;
        }
    // Goes backwards and keeps each left that the child reports as zero or more; a child reporting
    // a negative left is put at the next free position instead. The decrement sits in the
    // condition because the index is unsigned and could not fall below zero to end the loop.
    for (std::size_t i = m_children.size(); i-- > 0;) // fifth pass
        if (geometry[i].dock == DockNone) {
            int left = -1;
            m_children[i]->get_left(&left);
            const int at = left >= 0 ? left : flowX;
            m_children[i]->SetRect(at, areaTop, at + geometry[i].width, areaTop + geometry[i].height);
            flowX += geometry[i].width + 5;
        }
    // Comes last, so each child arranges its own content inside its final rectangle.
    for (const CComPtr<IDControl>& child : m_children)
        child->Pack(bResize);
}

// ---- IDForm state

HRESULT CDWindow::get_Icon(BSTR* out) noexcept { return s_copy(m_icon, out); }
HRESULT CDWindow::put_Icon(BSTR value) noexcept
{
    m_icon = value;
    if (m_window)
        m_window->update();
    return S_OK;
}
HRESULT CDWindow::get_AlwaysOnTop(VARIANT_BOOL* out) noexcept
{
    // Answers from the live window flags, not from a stored field. With no window, the caller's
    // value is left unchanged.
    if (out && m_window)
        *out = m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CDWindow::put_AlwaysOnTop(VARIANT_BOOL value) noexcept
{
    if (!m_window || (m_dialog && m_dialog->isChildWindow()))
        return S_OK;
    // Read before the flag changes, since the change itself hides the window; a window that was
    // already hidden is not shown by this call.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, value == VARIANT_TRUE);
    if (visible)
        m_window->show(); // a changed flag hides a top-level window
    return S_OK;
}
HRESULT CDWindow::put_HideSizeGrip(VARIANT_BOOL value) noexcept
{
    CDFormStateImpl::put_HideSizeGrip(value);
    if (m_dialog)
        m_dialog->showSizeGrips(value != VARIANT_TRUE);
    return S_OK;
}
HRESULT CDWindow::put_UseAssocIcon(VARIANT_BOOL value) noexcept
{
    CDFormStateImpl::put_UseAssocIcon(value);
    if (m_window)
        m_window->update();
    return S_OK;
}

// ---- actions

HRESULT CDWindow::Close() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_dialog)
            return S_OK;
        // Only a dialog that reports itself modal is ended directly. Both an empty answer and
        // false take the posted close message.
        const std::optional<bool> modal = m_dialog->isModalDialog();
        if (modal && *modal)
            m_dialog->endModal(1);
        else
            m_dialog->postCloseMessage();
        return S_OK;
    });
}

HRESULT CDWindow::ShowDialog(BSTR path, tagEDialogResult* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Set before anything can fail, so every early return leaves a defined result.
        if (result)
            *result = ResUnknown;
        std::string file = KvBstrToUtf8(path);
        for (char& c : file)
            if (c == '\\')
                c = '/';
        // The path is tried as given first, and only then relative to the engine's root. The
        // joined path is normalized before isSubPath compares it, so parent steps are resolved
        // first and a path that climbs out of the root is not used.
        if (!IsRegularFile(file) && m_engine) {
            CComBSTR root;
            m_engine->GetRootPath(&root);
            const std::optional<std::string> joined = lexicallyNormal(joinPath(KvBstrToUtf8(root), file));
            file = joined && isSubPath(KvBstrToUtf8(root), *joined) ? *joined : std::string();
        }
        // S_FALSE still counts as success in COM, so a caller that checks only for failure has to
        // look at the result, which stays ResUnknown.
        if (!IsRegularFile(file))
            return S_FALSE;
        CComPtr<IDEngine> engine;
        HRESULT hr = CDMFCEngine::_createInstance(nullptr, IID_IDEngine, reinterpret_cast<void**>(&engine.p));
        if (FAILED(hr) || !engine)
            return FAILED(hr) ? hr : E_FAIL;
        // The nested dialog runs on its own engine, so the named items are handed over one by one
        // for its scripts to reach the same objects. Names without an item are skipped.
        if (m_engine) {
            CComPtr<IEnumString> names;
            if (m_engine->EnumNamedItems(&names) == S_OK && names) {
                LPOLESTR name = nullptr;
                while (names->Next(1, &name, nullptr) == S_OK) {
                    CComBSTR itemName(name);
                    // The enumerator allocates each name and the caller must free it, which can
                    // happen here because CComBSTR has made its own copy.
                    CoTaskMemFree(name);
                    CComPtr<IDispatch> item;
                    if (m_engine->GetNamedItem(itemName, &item) == S_OK && item)
                        engine->AddNamedItem(itemName, item);
                }
            }
        }
        // owned by this dialog's window; that window waits for it before it goes
        IDialogWindow* outer = m_dialog;
        CEngineDialog inner(false, m_window && m_dialog && !m_dialog->isChildWindow() ? m_window.data() : nullptr);
        inner.setEngine(engine);
        inner.setPath(file);
        // The begin and end calls go through the local copy, so they reach the same window even if
        // m_dialog is cleared while runModal is running.
        if (outer)
            outer->beginNestedRun();
        inner.runModal();
        if (outer)
            outer->endNestedRun();
        if (result)
            *result = tagEDialogResult(inner.dialogResult());
        return S_OK;
    });
}

HRESULT CDWindow::StartTimer(int msc) noexcept
{
    // Start and stop share one timer id, so a script controls a single timer per window.
    if (m_dialog)
        m_dialog->startWindowTimer(kScriptTimerId, msc);
    return S_OK;
}

HRESULT CDWindow::StopTimer() noexcept
{
    if (m_dialog)
        m_dialog->killWindowTimer(kScriptTimerId);
    return S_OK;
}

HRESULT CDWindow::Load(BSTR) noexcept { return E_NOTIMPL; }
HRESULT CDWindow::Apply() noexcept { return OnApply(); }
HRESULT CDWindow::Validate(VARIANT param, VARIANT_BOOL* bValidated) noexcept { return OnValidate(param, bValidated); }
HRESULT CDWindow::AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept
{
    return m_engine ? m_engine->AddNamedItem(itemName, itemDisp) : E_UNEXPECTED;
}
HRESULT CDWindow::SetRootPath(BSTR) noexcept { return S_OK; }
HRESULT CDWindow::Reset() noexcept { return OnReset(); }

// ---- events

HRESULT CDWindow::OnTimer() noexcept { return FireScriptEvent(m_events.onTimer, {}); }
HRESULT CDWindow::OnAfterLoad() noexcept { return FireScriptEvent(m_events.onAfterLoad, {}); }
HRESULT CDWindow::OnClosed() noexcept { return FireScriptEvent(m_events.onClosed, {}); }
HRESULT CDWindow::OnLoad() noexcept { return FireScriptEvent(m_events.onLoad, {}); }
HRESULT CDWindow::OnApply() noexcept { return FireScriptEvent(m_events.onApply, {}); }
// Events that need an answer go through KvFireAnswerEvent with the caller's out value, while plain
// notifications use FireScriptEvent. The handlers are those that BindEvents stored in m_events.
HRESULT CDWindow::OnValidate(VARIANT param, VARIANT_BOOL* bValidated) noexcept
{
    return KvFireAnswerEvent(*this, m_events.onValidate, {CComVariant(param)}, bValidated);
}
HRESULT CDWindow::OnOK(VARIANT_BOOL* bCanClose) noexcept { return KvFireAnswerEvent(*this, m_events.onOK, {}, bCanClose); }
HRESULT CDWindow::OnCancel(VARIANT_BOOL* bCanClose) noexcept
{
    return KvFireAnswerEvent(*this, m_events.onCancel, {}, bCanClose);
}
HRESULT CDWindow::OnReset() noexcept { return FireScriptEvent(m_events.onReset, {}); }
HRESULT CDWindow::OnVisibleChanging(VARIANT_BOOL* bCanChange) noexcept
{
    return KvFireAnswerEvent(*this, m_events.onVisibleChanging, {}, bCanChange);
}
HRESULT CDWindow::OnVisibleChanged() noexcept { return FireScriptEvent(m_events.onVisibleChanged, {}); }
HRESULT CDWindow::OnBeforeShow(VARIANT_BOOL* pVal) noexcept
{
    return KvFireAnswerEvent(*this, m_events.onBeforeShow, {}, pVal);
}
