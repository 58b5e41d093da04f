// CScriptSite: answers as a site without items.
#include "CScriptSite.h"

// Gives a script engine the site object it requires while offering it nothing: queries other than
// the two known interfaces fail, item lookups find nothing and notifications are answered with
// S_OK. The count starts at 0, so the first reference comes from QueryInterface or AddRef, and the
// last Release deletes the object.
HRESULT CScriptSite::QueryInterface(REFIID riid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite)
        return E_NOINTERFACE;
    *object = static_cast<IActiveScriptSite*>(this);
    AddRef();
    return S_OK;
}

ULONG CScriptSite::AddRef() noexcept { return ++m_refs; }

ULONG CScriptSite::Release() noexcept
{
    // Kept in a local because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CScriptSite::GetLCID(LCID*) noexcept { return E_NOTIMPL; }

HRESULT CScriptSite::GetItemInfo(LPCOLESTR, DWORD, IUnknown** item, ITypeInfo** typeInfo) noexcept
{
    // Either pointer may be null, and those given are cleared so the caller holds no stale value.
    if (item)
        *item = nullptr;
    if (typeInfo)
        *typeInfo = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CScriptSite::GetDocVersionString(BSTR*) noexcept { return E_NOTIMPL; }
HRESULT CScriptSite::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) noexcept { return S_OK; }
HRESULT CScriptSite::OnStateChange(SCRIPTSTATE) noexcept { return S_OK; }
HRESULT CScriptSite::OnScriptError(IActiveScriptError*) noexcept { return S_OK; }
HRESULT CScriptSite::OnEnterScript() noexcept { return S_OK; }
HRESULT CScriptSite::OnLeaveScript() noexcept { return S_OK; }
