// CAddressBarPane: making the bar, placing its field, keeping its location.
#include "CAddressBarPane.h"

#include "CControlTrelliq.h"

#include <kit/CXTPControls.h>
#include <kit/CXTPImageManager.h>
#include <kit/CXTPToolBar.h>
#include <shell/SystemImageList.h>

namespace {

// Once per process: system small icon i is kit image kTrelliqSystemIconBase + i.
void loadSystemIcons()
{
    static bool isLoaded = false; // the process's image manager keeps them from then on
    if (isLoaded)
        return;
    isLoaded = true;
    CSystemImageList& icons = CSystemImageList::instance();
    for (int i = 0; i < icons.count(); ++i)
        CXTPImageManager::global().setIcon(kTrelliqSystemIconBase + UINT(i), icons.icon(i));
}

} // namespace

CAddressBarPane::CAddressBarPane(CBaseTranslateInterface* translator, ITrelliqCallback* callback)
    : m_translator(translator), m_callback(callback)
{
}

CAddressBarPane::~CAddressBarPane()
{
    releaseAddressBar();
}

HRESULT CAddressBarPane::attach(CXTPToolBar* toolBar)
{
    // m_field is a QPointer and empties itself when the toolbar's control destroys the field, so a
    // later attach is accepted again.
    if (!toolBar || !toolBar->GetWidget() || m_field)
        return E_INVALIDARG;
    loadSystemIcons();
    if (!m_support) {
        const HRESULT hr = CComObject<CNavigateSupport>::CreateInstance(&m_support);
        // A failure from here up to the bar's creation leaves the toolbar untouched; a service
        // already made stays and is reused by the next attach.
        if (FAILED(hr) || !m_support)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        // CreateInstance hands back an object with a reference count of zero; this assignment
        // takes the first reference and must precede any use that could add and release one.
        m_supportHolder = static_cast<INavigateSupport*>(m_support);
        m_support->setCallbacks(m_translator, m_callback);
    }
    CComPtr<ITrelliq> bar;
    const HRESULT hr = m_support->createAddressBar(bar);
    if (FAILED(hr) || !bar)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    auto field = std::make_unique<CControlTrelliq>();
    // The plain pointer is taken before the move below empties the unique_ptr.
    m_field = field.get();
    CXTPControl* control = toolBar->GetControls()->Add(xtpControlCustom, kControlId, CString(), 3);
    control->SetCustomWidget(std::move(field));
    m_field->attachBar(bar);
    return S_OK;
}

ITrelliq* CAddressBarPane::bar() const
{
    return m_field ? m_field->bar() : nullptr;
}

void CAddressBarPane::setCurrentPath(const CString& path)
{
    if (!m_support)
        return;
    m_support->setCurrentLocation(path);
    if (ITrelliq* addressBar = bar())
        addressBar->UpdateComponentData();
}

void CAddressBarPane::releaseAddressBar()
{
    // The bar's window goes first, while the service still has its callbacks. They are then
    // cleared because another holder may keep the service alive after our reference is released.
    if (m_field)
        m_field->releaseBar();
    if (m_support)
        m_support->setCallbacks(nullptr, nullptr);
    m_supportHolder.Release();
    m_support = nullptr;
}
