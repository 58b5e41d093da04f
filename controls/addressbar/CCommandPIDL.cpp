// CCommandPIDL: a menu item's command, carried out by the collection that made it.
#include "CCommandPIDL.h"

// Ties a menu item to the collection that made it: trelliqMakeCommand() creates the command and
// sets its target, and Execute() hands the stored index back to that parent. Without a parent it
// returns E_FAIL.
HRESULT CCommandPIDL::Execute() noexcept
{
    if (!m_parent)
        return E_FAIL;
    return m_parent->InvokeItem(m_index);
}

void CCommandPIDL::setTarget(IInvokeParent* parent, LONG index)
{
    m_parent = parent;
    m_index = index;
}

HRESULT trelliqMakeCommand(IInvokeParent* parent, LONG index, INobraCommand** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CCommandPIDL>* created = nullptr;
        const HRESULT hr = CComObject<CCommandPIDL>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        // A new object starts with no reference; this one frees it if the query below fails.
        CComPtr<INobraCommand> held(static_cast<INobraCommand*>(created));
        created->setTarget(parent, index);
        return held->QueryInterface(IID_INobraCommand, reinterpret_cast<void**>(out));
    });
}
