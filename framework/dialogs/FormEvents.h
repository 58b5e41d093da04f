// FormEvents: the twelve script events of IDForm that the window control and
// the form control both carry: their handler slots, their binding from the
// descriptor's attributes, and the firing of an event that answers a
// boolean. User-interface thread.
#pragma once

#include <com/ComPtr.h>
#include <xml/XmlDocument.h>

#include <initializer_list>
#include <memory>

struct FormEventHandlers {
    CComPtr<IDispatch> onLoad, onClosed, onTimer, onBeforeShow, onAfterLoad, onApply, onValidate, onOK, onCancel,
        onReset, onVisibleChanging, onVisibleChanged;

    // Binds the functions the element's attributes name (Control: an IDControlImpl class).
    template <class Control>
    void bind(Control& control, const XmlNode& element)
    {
        control.BindScriptHandler(element, "OnLoad", onLoad);
        control.BindScriptHandler(element, "OnClosed", onClosed);
        control.BindScriptHandler(element, "OnTimer", onTimer);
        control.BindScriptHandler(element, "OnAfterLoad", onAfterLoad);
        control.BindScriptHandler(element, "OnApply", onApply);
        control.BindScriptHandler(element, "OnValidate", onValidate);
        control.BindScriptHandler(element, "OnBeforeShow", onBeforeShow);
        control.BindScriptHandler(element, "OnOK", onOK);
        control.BindScriptHandler(element, "OnCancel", onCancel);
        control.BindScriptHandler(element, "OnReset", onReset);
        control.BindScriptHandler(element, "OnVisibleChanging", onVisibleChanging);
        control.BindScriptHandler(element, "OnVisibleChanged", onVisibleChanged);
    }
    void clear()
    {
        for (CComPtr<IDispatch>* slot :
             {std::addressof(onLoad), std::addressof(onClosed), std::addressof(onTimer), std::addressof(onBeforeShow),
              std::addressof(onAfterLoad), std::addressof(onApply), std::addressof(onValidate), std::addressof(onOK),
              std::addressof(onCancel), std::addressof(onReset), std::addressof(onVisibleChanging),
              std::addressof(onVisibleChanged)})
            *slot = nullptr;
    }
};

// Fires an event whose answer starts true: an unbound handler answers S_FALSE
// and true; a bound one's return value, when it converts to a boolean, is the answer.
template <class Control>
HRESULT KvFireAnswerEvent(Control& control, const CComPtr<IDispatch>& slot, std::initializer_list<CComVariant> values,
                          VARIANT_BOOL* answer)
{
    return KvComCall([&]() -> HRESULT {
        if (answer)
            *answer = VARIANT_TRUE;
        if (!slot)
            return S_FALSE;
        CComVariant result;
        const HRESULT hr = control.FireScriptEvent(slot, values, &result);
        if (answer && SUCCEEDED(hr) && result.vt != VT_EMPTY && result.ChangeType(VT_BOOL) == S_OK)
            *answer = result.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    });
}
