// ScriptTestSite: the recording script site of the script engine's tests and
// fuzz entry point: it serves named items from a map, records the engine's
// state changes, script errors and entries, and can break the COM rule on
// purpose (a C++ exception out of a site method). Test-only; no test framework
// needed, so the fuzz entry point uses it too.
#pragma once

#include <com/ComObject.h>
#include <script/ActiveScript.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordedError {
    std::u16string description;
    std::u16string source;
    SCODE scode = 0;
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    std::u16string lineText;
};

class CTestSite final : public IActiveScriptSite {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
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
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) override
    {
        if (typeInfo)
            *typeInfo = nullptr;
        if (item)
            *item = nullptr;
        if (throwInItemInfo)
            throw std::runtime_error("a site that breaks the COM rule in GetItemInfo");
        const auto it = items.find(name);
        if (it == items.end())
            return TYPE_E_ELEMENTNOTFOUND;
        if (mask & SCRIPTINFO_IUNKNOWN)
            return it->second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
        return S_OK;
    }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE state) override
    {
        states.push_back(state);
        return S_OK;
    }
    HRESULT OnScriptError(IActiveScriptError* error) override
    {
        RecordedError r;
        EXCEPINFO info{};
        error->GetExceptionInfo(&info);
        r.description.assign(KvBstrView(info.bstrDescription));
        r.source.assign(KvBstrView(info.bstrSource));
        r.scode = info.scode;
        KvClearExcepInfo(&info);
        error->GetSourcePosition(&r.context, &r.line, &r.column);
        BSTR text = nullptr;
        if (SUCCEEDED(error->GetSourceLineText(&text)))
            r.lineText.assign(KvBstrView(text));
        SysFreeString(text);
        errors.push_back(r);
        return S_OK;
    }
    HRESULT OnEnterScript() override
    {
        ++entered;
        if (throwInEnter)
            throw std::runtime_error("a site that breaks the COM rule in OnEnterScript");
        return S_OK;
    }
    HRESULT OnLeaveScript() override
    {
        ++left;
        return S_OK;
    }

    std::map<std::u16string, CComPtr<IUnknown>> items;
    std::vector<RecordedError> errors;
    std::vector<SCRIPTSTATE> states;
    int entered = 0;
    int left = 0;
    bool throwInEnter = false;    // break the COM rule on purpose: a C++ exception
    bool throwInItemInfo = false;

    ULONG refs() const { return m_refs; }

private:
    ULONG m_refs = 0;
};
