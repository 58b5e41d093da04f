// CI18N: the code-page service (II18N): text to and from code-page bytes,
// the code pages and charsets known, and a few locale questions. Scripts make
// their own; the file-system service keeps one for its text files.
// Apartment-threaded; no state besides what each call is given.
#pragma once

#include "II18N.h"

#include <QLocale>

class CI18N : public CComObjectRoot, public CComCoClass<CI18N, &CLSID_I18N>, public IDispatchImpl<II18N> {
public:
    KV_DECLARE_REGISTRY("Omnivell.I18N.1", "Omnivell.I18N", "I18N Class")

    BEGIN_COM_MAP(CI18N)
    COM_INTERFACE_ENTRY(II18N)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT ConvertToUnicode(tagEConversionDataType sourceType, LONG codePage, const BYTE* source, LONG sourceSize,
                             BSTR* destination) noexcept override;
    HRESULT ConvertFromUnicode(tagEConversionDataType destinationType, LONG codePage, BSTR source, LONG sourceSize,
                               BYTE* destination, LONG* destinationSize) noexcept override;
    HRESULT get_codePages(ICodePages** list) noexcept override;
    HRESULT get_activeCodePage(ULONG* codePage) noexcept override;
    HRESULT GetCodePageInfo(ULONG codePage, ICodePageInfo** info) noexcept override;
    HRESULT GetCharsetInfo(BSTR charset, ICharsetInfo** info) noexcept override;
    HRESULT CanConvertString(BSTR src, ULONG codePage, VARIANT_BOOL* canConvert) noexcept override;
    HRESULT ConvertString(BSTR src, ULONG codePage, BSTR* converted) noexcept override;
    HRESULT IsMetricMeasures(VARIANT_BOOL* answer) noexcept override;
    HRESULT IsNorthAmerican(VARIANT_BOOL* answer) noexcept override;
    HRESULT Is12hClock(VARIANT_BOOL* answer) noexcept override;
    HRESULT GetAMString(BSTR* text) noexcept override;
    HRESULT GetPMString(BSTR* text) noexcept override;

    // The locale answers for a given locale (the members ask the user's).
    static bool s_isMetric(const QLocale& locale);
    static bool s_isNorthAmerican(const QLocale& locale);
    static bool s_is12hClock(const QLocale& locale);

    // The system's ANSI code page: UTF-8 here.
    static constexpr ULONG kActiveCodePage = 65001;

private:
    // The error of a failed conversion, with its text for a script.
    HRESULT _conversionError(DWORD error, LONG codePage);
};
