// CDFormStateImpl: the IDForm state a script reads and writes back alike on the
// window control (CDWindow) and the form control (CDForm): accept and cancel
// button names, the result, start position and the three flags. The controls
// derive from it instead of IDControlImpl<IDForm>; a control whose window
// must follow a change overrides the setter and calls this one first.
// User-interface thread.
#pragma once

#include "PaneronForms.h"

#include <shared/IDControlImpl.h>

class CDFormStateImpl : public IDControlImpl<IDForm> {
public:
    HRESULT get_AcceptButtonName(BSTR* out) noexcept override { return s_copy(m_acceptButtonName, out); }
    HRESULT put_AcceptButtonName(BSTR value) noexcept override
    {
        m_acceptButtonName = value;
        return S_OK;
    }
    HRESULT get_CancelButtonName(BSTR* out) noexcept override { return s_copy(m_cancelButtonName, out); }
    HRESULT put_CancelButtonName(BSTR value) noexcept override
    {
        m_cancelButtonName = value;
        return S_OK;
    }
    HRESULT get_DialogResult(tagEDialogResult* out) noexcept override { return s_value(out, m_dialogResult); }
    HRESULT put_DialogResult(tagEDialogResult value) noexcept override
    {
        m_dialogResult = value;
        return S_OK;
    }
    HRESULT get_StartPosition(tagEStartPosition* out) noexcept override { return s_value(out, m_startPosition); }
    HRESULT put_StartPosition(tagEStartPosition value) noexcept override
    {
        m_startPosition = value;
        return S_OK;
    }
    HRESULT get_HideSizeGrip(VARIANT_BOOL* out) noexcept override { return s_value(out, m_hideSizeGrip); }
    HRESULT put_HideSizeGrip(VARIANT_BOOL value) noexcept override
    {
        m_hideSizeGrip = value;
        return S_OK;
    }
    HRESULT get_UseAssocIcon(VARIANT_BOOL* out) noexcept override { return s_value(out, m_useAssocIcon); }
    HRESULT put_UseAssocIcon(VARIANT_BOOL value) noexcept override
    {
        m_useAssocIcon = value;
        return S_OK;
    }
    HRESULT get_customFocus(VARIANT_BOOL* out) noexcept override { return s_value(out, m_customFocus); }
    HRESULT put_customFocus(VARIANT_BOOL value) noexcept override
    {
        m_customFocus = value;
        return S_OK;
    }

protected:
    CComBSTR m_acceptButtonName;
    CComBSTR m_cancelButtonName;
    tagEDialogResult m_dialogResult = ResUnknown;
    tagEStartPosition m_startPosition = WindowsDefaultLocation;
    VARIANT_BOOL m_hideSizeGrip = VARIANT_FALSE;
    VARIANT_BOOL m_useAssocIcon = VARIANT_FALSE;
    VARIANT_BOOL m_customFocus = VARIANT_FALSE;
};
