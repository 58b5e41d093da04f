// CDStatusBar: see CDStatusBar.h.
#include "CDStatusBar.h"

#include "CStatusBarItem.h"

#include <framework/controls-simple/SimpleControlSupport.h>

#include <kit/CXTPStatusBar.h>

#include <QStatusBar>

// Builds the dialog's status bar window once and mirrors its panes in a collection that scripts
// can read. Create opens the collection, makes the kit bar under the parent window, then hands
// each pane element to _addPane, which makes the script item first and the visible indicator
// second. An element's position ties the two together, serving as index on both sides. The
// collection reports its events to this object, but the handlers leave the panes as they are.
CDStatusBar::CDStatusBar() = default; // no type text of its own until the descriptor gives one

CDStatusBar::~CDStatusBar()
{
    // The collection has this object as its event sink, so it is closed while the object is still
    // whole.
    m_items.Close(false);
    m_bar.reset();
}

HRESULT CDStatusBar::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const HRESULT opened = m_items.Open(m_engine, *this);
        if (FAILED(opened))
            return opened;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        m_parent = parent;
        QWidget* parentWindow = KvSimple::parentWindowOf(parent);
        m_bar = std::make_shared<CXTPStatusBar>();
        // placed by the dialog's layout (docked at the bottom), never by the bar itself
        if (!parentWindow || !m_bar->Create(parentWindow, 0, UINT(commandID))) {
            // S_FALSE is a success code, so a FAILED test does not catch this case. The collection
            // stays open but empty, and the VARIANT_TRUE further down is not reached.
            m_bar.reset();
            return S_FALSE;
        }
        QStatusBar* window = m_bar->GetWidget();
        window->setEnabled(m_enabledAttr);
        window->setFocusPolicy(Qt::NoFocus);
        window->setVisible(m_visibleAttr);
        ApplyMessageFont(window);
        window->adjustSize();
        // Read after the message font is set, so that the size hint can take the font into
        // account.
        m_height = window->sizeHint().height();
        m_window = window;

        const std::vector<XmlNode> panes = element ? element.selectNodes("Panes/Pane") : std::vector<XmlNode>();
        for (std::size_t i = 0; i < panes.size(); ++i) {
            CComBSTR text, tip;
            int width = -1;
            GetStringAttribute(panes[i], "Text", text, "", true);
            GetStringAttribute(panes[i], "Tip", tip, "", true);
            GetIntAttribute(panes[i], "Width", width, -1);
            _addPane(text, tip, width, LONG(i), true);
        }
        if (panes.empty()) // scripts still find one item; the bar shows no pane
            _addPane(CComBSTR(u""), CComBSTR(u""), -1, 0, false);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDStatusBar::_addPane(const CComBSTR& text, const CComBSTR& tip, LONG width, LONG index, bool withIndicator)
{
    CComPtr<IStatusBarItem> item;
    // Without an item there is no indicator either, so the bar shows no pane that scripts could
    // not find.
    if (FAILED(CStatusBarItem::Make(m_bar, text, tip, width, index, &item)))
        return;
    CComPtr<IDispatch> dispatch;
    item.QueryInterface(&dispatch.p);
    m_items.items()->AddItem(CComVariant(dispatch.p)); // straight in: no event
    if (!withIndicator)
        return;
    // The position doubles as the indicator's identifier: the third pane is added with 2 for both.
    // It has to exist before its text and width are set, as those calls address it by position.
    m_bar->AddIndicator(UINT(index), int(index));
    m_bar->SetPaneText(int(index), CString(KvBstrToUtf8(text).c_str()));
    m_bar->SetPaneWidth(int(index), int(width));
}

HRESULT CDStatusBar::get_dock(tagEDockStyle* out) noexcept { return s_value(out, DockBottom); }

HRESULT CDStatusBar::CleanUp() noexcept
{
    // Only the collection and the base state are cleaned up here; m_bar is kept until the
    // destructor.
    m_items.Close(false);
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDStatusBar::get_Items(IDispatch** out) noexcept { return m_items.GetDispatch(out); }

void CDStatusBar::OnAddItem(const std::vector<CComVariant>&, VARIANT*) {}
void CDStatusBar::OnInsert(LONG, const std::vector<CComVariant>&, VARIANT*) {}
bool CDStatusBar::OnRemoveItem(LONG) { return false; }
void CDStatusBar::OnRemoveAll() {}
