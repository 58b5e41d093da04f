// _CStr: the holder of a BSTR parameter. An incoming string is held without a
// copy and never freed; a result made into a holder attached to an out
// parameter is stored there when the holder goes, and the caller owns it.
// Header only; used on the thread of the COM call.
#pragma once

#include <CString.h>
#include <com/Com.h>

class _CStr {
public:
    explicit _CStr(BSTR in) : m_str(in) {}
    explicit _CStr(BSTR* out) : m_out(out) {}
    ~_CStr()
    {
        if (m_out && m_isResult)
            *m_out = m_str; // handed over: the caller frees it
    }
    _CStr(const _CStr&) = delete; // one holder per parameter
    _CStr& operator=(const _CStr&) = delete;

    // The held text as 8-bit text (UTF-8; a null BSTR is the empty string).
    CString text() const { return CString(KvBstrToUtf8(m_str)); }
    // Makes the result; false when the string cannot be allocated.
    bool setResult(const CString& text)
    {
        if (m_isResult)
            SysFreeString(m_str);
        m_str = KvBstrFromUtf8(text.view());
        m_isResult = m_str != nullptr;
        return m_isResult;
    }

private:
    BSTR m_str = nullptr;
    BSTR* m_out = nullptr;
    bool m_isResult = false; // m_str was made here
};
