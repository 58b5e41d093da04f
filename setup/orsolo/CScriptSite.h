// CScriptSite: the smallest Active Scripting site, which the JScript version
// test gives the engine: it offers IUnknown and IActiveScriptSite, has no
// named items and accepts every notification. Reference-counted; the
// user-interface thread.
#pragma once

#include <script/ActiveScript.h>

#include <atomic>

class CScriptSite final : public IActiveScriptSite {
public:
    HRESULT QueryInterface(REFIID riid, void** object) noexcept override;
    ULONG AddRef() noexcept override;
    ULONG Release() noexcept override;

    HRESULT GetLCID(LCID* locale) noexcept override;
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) noexcept override;
    HRESULT GetDocVersionString(BSTR* version) noexcept override;
    HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) noexcept override;
    HRESULT OnStateChange(SCRIPTSTATE state) noexcept override;
    HRESULT OnScriptError(IActiveScriptError* error) noexcept override;
    HRESULT OnEnterScript() noexcept override;
    HRESULT OnLeaveScript() noexcept override;

private:
    ~CScriptSite() = default; // ends with its last reference
    std::atomic<ULONG> m_refs{0};
};
