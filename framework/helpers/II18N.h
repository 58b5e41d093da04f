// II18N: the code-page service's interfaces (II18N, ICodePages, ICodePageInfo,
// ICharsetInfo) and identities. Object "Omnivell.I18N" of module "Helpers";
// apartment-threaded. Scripts pass bytes as byte arrays (or strings whose
// characters are byte values) and receive byte arrays.
#pragma once

#include "CodePageDetect.h"
#include "HelpersIds.h"

#include <com/Com.h>


KV_DEFINE_IID(ICodePageInfo, "EA47DBBE-6819-4DC3-9823-654C25659CF0")
struct ICodePageInfo : IDispatch {
    virtual HRESULT get_codePage(ULONG* value) = 0;
    virtual HRESULT get_familyCodePage(ULONG* value) = 0;
    virtual HRESULT get_description(BSTR* value) = 0;
    virtual HRESULT get_webCharset(BSTR* value) = 0;
    virtual HRESULT get_headerCharset(BSTR* value) = 0;
    virtual HRESULT get_bodyCharset(BSTR* value) = 0;
    virtual HRESULT get_windowsCharset(BYTE* value) = 0;

protected:
    ~ICodePageInfo() = default;
};

KV_BEGIN_DISPATCH_TABLE(ICodePageInfo)
    KV_DISP_PROPGET(1, "codePage", get_codePage)
    KV_DISP_PROPGET(2, "familyCodePage", get_familyCodePage)
    KV_DISP_PROPGET(3, "description", get_description)
    KV_DISP_PROPGET(4, "webCharset", get_webCharset)
    KV_DISP_PROPGET(5, "headerCharset", get_headerCharset)
    KV_DISP_PROPGET(6, "bodyCharset", get_bodyCharset)
    KV_DISP_PROPGET(7, "windowsCharset", get_windowsCharset)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(ICharsetInfo, "E32959A5-826F-44F6-8701-61EF308A4512")
struct ICharsetInfo : IDispatch {
    virtual HRESULT get_codePage(ULONG* value) = 0;
    virtual HRESULT get_internetEncoding(ULONG* value) = 0;
    virtual HRESULT get_charsetName(BSTR* value) = 0;

protected:
    ~ICharsetInfo() = default;
};

KV_BEGIN_DISPATCH_TABLE(ICharsetInfo)
    KV_DISP_PROPGET(1, "codePage", get_codePage)
    KV_DISP_PROPGET(2, "internetEncoding", get_internetEncoding)
    KV_DISP_PROPGET(3, "charsetName", get_charsetName)
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(ICodePages, "463423A1-D761-47EC-8F22-8F60F6D037DE")
struct ICodePages : IDispatch {
    virtual HRESULT get_count(LONG* count) = 0;
    virtual HRESULT get_item(LONG index, ICodePageInfo** item) = 0;

protected:
    ~ICodePages() = default;
};

KV_BEGIN_DISPATCH_TABLE(ICodePages)
    KV_DISP_PROPGET(1, "count", get_count)
    KV_DISP_METHOD(2, "item", get_item) // a method, so "list.item(i)" reaches it with its index
KV_END_DISPATCH_TABLE()

KV_DEFINE_IID(II18N, "E974D659-93F7-4831-9313-8254080EB1AD")
struct II18N : IDispatch {
    // source: sourceSize bytes; destination: a new string (left null when the bytes give no text).
    virtual HRESULT ConvertToUnicode(tagEConversionDataType sourceType, LONG codePage, const BYTE* source,
                                     LONG sourceSize, BSTR* destination) = 0;
    // destination: capacity *destinationSize bytes, or null to ask for the size;
    // *destinationSize receives the bytes written (or needed).
    virtual HRESULT ConvertFromUnicode(tagEConversionDataType destinationType, LONG codePage, BSTR source,
                                       LONG sourceSize, BYTE* destination, LONG* destinationSize) = 0;
    virtual HRESULT get_codePages(ICodePages** list) = 0;
    virtual HRESULT get_activeCodePage(ULONG* codePage) = 0;
    virtual HRESULT GetCodePageInfo(ULONG codePage, ICodePageInfo** info) = 0;
    virtual HRESULT GetCharsetInfo(BSTR charset, ICharsetInfo** info) = 0;
    virtual HRESULT CanConvertString(BSTR src, ULONG codePage, VARIANT_BOOL* canConvert) = 0;
    virtual HRESULT ConvertString(BSTR src, ULONG codePage, BSTR* converted) = 0;
    virtual HRESULT IsMetricMeasures(VARIANT_BOOL* answer) = 0;
    virtual HRESULT IsNorthAmerican(VARIANT_BOOL* answer) = 0;
    virtual HRESULT Is12hClock(VARIANT_BOOL* answer) = 0;
    virtual HRESULT GetAMString(BSTR* text) = 0;
    virtual HRESULT GetPMString(BSTR* text) = 0;

    // The two conversions as scripts call them: bytes as a byte array, a
    // script array of numbers or a string of byte values (sourceSize < 0: all
    // of them); the encoded bytes come back as a byte array.
    HRESULT _ConvertToUnicodeDisp(tagEConversionDataType sourceType, LONG codePage, VARIANT source, LONG sourceSize,
                                  BSTR* destination);
    HRESULT _ConvertFromUnicodeDisp(tagEConversionDataType destinationType, LONG codePage, BSTR source,
                                    LONG sourceSize, VARIANT* destination);

protected:
    ~II18N() = default;
};

KV_BEGIN_DISPATCH_TABLE(II18N)
    KV_DISP_METHOD(1, "ConvertToUnicode", _ConvertToUnicodeDisp, KvOptional{"-1"})
    KV_DISP_METHOD(2, "ConvertFromUnicode", _ConvertFromUnicodeDisp, KvOptional{"-1"})
    KV_DISP_PROPGET(3, "codePages", get_codePages)
    KV_DISP_PROPGET(4, "activeCodePage", get_activeCodePage)
    KV_DISP_METHOD(5, "GetCodePageInfo", GetCodePageInfo)
    KV_DISP_METHOD(6, "GetCharsetInfo", GetCharsetInfo)
    KV_DISP_METHOD(7, "CanConvertString", CanConvertString)
    KV_DISP_METHOD(8, "ConvertString", ConvertString)
    KV_DISP_METHOD(9, "IsMetricMeasures", IsMetricMeasures)
    KV_DISP_METHOD(10, "IsNorthAmerican", IsNorthAmerican)
    KV_DISP_METHOD(11, "Is12hClock", Is12hClock)
    KV_DISP_METHOD(12, "GetAMString", GetAMString)
    KV_DISP_METHOD(13, "GetPMString", GetPMString)
KV_END_DISPATCH_TABLE()
