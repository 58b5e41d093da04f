// CDTaskPanel: see CDTaskPanel.h.
#include "CDTaskPanel.h"

#include "CTaskPanelCategory.h"

#include <framework/controls-simple/ItemScriptCall.h>
#include <framework/controls-simple/SimpleControlSupport.h>

#include <TextConv.h>

// Keeps the folders of an outlook-style bar in step with a collection of categories. Create opens
// the collection with this object as its sink, makes the window and only then parses the
// descriptor's categories. OnAddItem is the one place that adds a folder, and the removal handlers
// take folders out by the same index the collection uses. CleanUp closes the collection before it
// deletes the window.
CDTaskPanel::CDTaskPanel() { m_type = CComBSTR(u"TaskPanel"); }

CDTaskPanel::~CDTaskPanel()
{
    m_items.Close(false);
    // The parent window may have deleted the panel as its child already; the QPointer is then null
    // and the delete does nothing.
    delete m_panel.data();
}

void CDTaskPanel::FinalRelease() { CleanUp(); }

HRESULT CDTaskPanel::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const HRESULT hr = m_items.Open(m_engine, *this);
        if (FAILED(hr))
            return hr;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        m_parent = parent;
        m_panel = new CXTOutBarCtrl(KvSimple::parentWindowOf(parent)); // owned through m_panel
        m_panel->SetBackColor(kBackColor);
        // The empty rectangle is only a start value: the next call passes the real place and size.
        m_panel->Create(QRect(), m_panel->parentWidget(), UINT(commandID), kBarFlags);
        KvSimple::applyCommonBits(m_panel, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  false, m_tabStopAttr);
        ApplyMessageFont(m_panel);
        m_window = m_panel;
        if (element) {
            BindEvents(descriptor);
            // Parsed only now because OnAddItem makes no folder while m_panel is null.
            KvSimple::ParseItems(*this, m_items.items(), element, "Categories/Category");
        }
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDTaskPanel::get_Items(IDispatch** out) noexcept { return m_items.GetDispatch(out); }

void CDTaskPanel::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // Anything but a string and one further value is dropped: no folder appears and the caller's
    // item stays untouched.
    if (params.size() != 2 || params[0].vt != VT_BSTR || !m_panel)
        return;
    const CComBSTR text(KvBstrView(params[0].bstrVal));
    CComPtr<ITaskPanelCategory> category;
    // The folder count is taken before the folder is added, so with two folders present the new
    // category gets index 2.
    if (FAILED(CTaskPanelCategory::Make(text, params[1], m_panel->GetFolderCount(), m_panel, category)))
        return;
    m_panel->AddFolder(CString(KvBstrToUtf8(text).c_str()), 0);
    m_panel->update();
    // Whatever the variant held is released first. The reference that QueryInterface adds then
    // belongs to the caller.
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = nullptr;
    category->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
}

bool CDTaskPanel::OnRemoveItem(LONG index)
{
    // Without a window there is no folder to remove, but the removal is still agreed to.
    if (m_panel)
        m_panel->RemoveFolder(int(index));
    return true;
}

void CDTaskPanel::OnRemoveAll()
{
    if (!m_panel)
        return;
    // Runs from the last folder down, so no removal shifts one still to be visited: three folders
    // go as 2, 1, 0.
    for (int i = m_panel->GetFolderCount() - 1; i >= 0; --i) {
        m_panel->RemoveFolder(i);
        m_panel->update();
    }
}

HRESULT CDTaskPanel::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Closed while the panel still exists, so a removal event raised by closing would still
        // find its folders.
        m_items.Close(true);
        delete m_panel.data();
        m_panel = nullptr;
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}
