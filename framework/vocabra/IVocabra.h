// IVocabra: the translation table's interface and identities. A table maps
// text identifiers (keys) to texts, loads and saves translation files and fills
// "%1".."%9"; scripts also reach every key as a member (IDispatchEx). Object
// "Omnivell.Vocabra" of module "Vocabra". Apartment-threaded.
#pragma once

#include <com/Com.h>

#include <algorithm>
#include <string>
#include <vector>

inline constexpr CLSID CLSID_Vocabra = KvGuid("{C80B78D5-1F9F-44EE-8601-98E6067BC4BB}");
inline constexpr CLSID CLSID_KeysEnumerator = KvGuid("{30A5390A-EED5-476A-B59C-5FE6B0F33974}");
inline constexpr GUID LIBID_VocabraLib = KvGuid("{358DC026-453A-48FD-A48C-A03D43B1F16E}");

// The first DISPID of the keys: the key at position i is member 21 + i.
inline constexpr DISPID kVocabraFirstKeyDispId = 21;

KV_DEFINE_IID(IVocabra, "22233C5D-8FB8-409B-B910-13787E3F0649")
struct IVocabra : IDispatch {
    virtual HRESULT load(BSTR file) = 0;
    virtual HRESULT save(BSTR file) = 0;
    virtual HRESULT clear() = 0;
    virtual HRESULT putString(BSTR key, BSTR value) = 0;
    virtual HRESULT getString(BSTR key, BSTR* value) = 0;
    virtual HRESULT put_language(BSTR language) = 0;
    virtual HRESULT get_language(BSTR* language) = 0;
    virtual HRESULT enumKeys(IEnumString** keys) = 0;
    // params: an array of count strings (null entries allowed) filling "%1".."%9".
    virtual HRESULT getStringWithParams(BSTR key, LONG count, BSTR* params, BSTR* value) = 0;
    virtual HRESULT put_publicKeyFile(BSTR file) = 0;
    virtual HRESULT Clone(IVocabra** copy) = 0;

    // getStringWithParams as scripts call it: params is an array (a SAFEARRAY of
    // strings or variants, or a script array: "length" and members "0", "1", ...)
    // or a single value; members that cannot be had become null strings.
    HRESULT _getStringWithParamsDisp(BSTR key, LONG count, VARIANT params, BSTR* value)
    {
        std::vector<CComBSTR> texts;
        _collectParams(params, texts);
        if (count < 0)
            count = 0;
        // only "%1".."%9" are ever read: the count a script gives must not size memory
        constexpr LONG kReadableParams = 9;
        texts.resize(std::max<std::size_t>(texts.size(), std::size_t(std::min(count, kReadableParams))));
        std::vector<BSTR> raw;
        for (CComBSTR& text : texts)
            raw.push_back(text.m_str);
        return getStringWithParams(key, count, raw.data(), value);
    }

protected:
    ~IVocabra() = default;

private:
    static CComBSTR _asText(const VARIANT& value)
    {
        CComVariant text;
        if (value.vt == VT_NULL || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || text.vt != VT_BSTR)
            return CComBSTR();
        return CComBSTR(KvBstrView(text.bstrVal));
    }
    static void _collectParams(const VARIANT& params, std::vector<CComBSTR>& texts)
    {
        const VARIANT* source = &params;
        if ((params.vt & VT_BYREF) && params.pvarVal)
            source = params.pvarVal;
        if (source->vt & VT_ARRAY) {
            SAFEARRAY* array = (source->vt & VT_BYREF) ? *source->pparray : source->parray;
            LONG lower = 0, upper = -1;
            VARTYPE type = VT_EMPTY;
            if (!array || FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
                FAILED(SafeArrayGetVartype(array, &type)))
                return;
            for (LONG i = lower; i <= upper; ++i) {
                if (type == VT_BSTR) {
                    BSTR item = nullptr;
                    texts.emplace_back();
                    if (SUCCEEDED(SafeArrayGetElement(array, &i, &item)))
                        texts.back().Attach(item);
                } else if (type == VT_VARIANT) {
                    CComVariant item;
                    texts.push_back(SUCCEEDED(SafeArrayGetElement(array, &i, &item)) ? _asText(item) : CComBSTR());
                } else {
                    texts.emplace_back();
                }
            }
            return;
        }
        if (source->vt == VT_DISPATCH && source->pdispVal) {
            IDispatch* list = source->pdispVal;
            auto member = [list](const std::u16string& name, CComVariant& out) {
                LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
                DISPID id = 0;
                DISPPARAMS none{nullptr, nullptr, 0, 0};
                return SUCCEEDED(list->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) &&
                       SUCCEEDED(list->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr));
            };
            CComVariant length, number;
            if (!member(u"length", length) || FAILED(VariantChangeType(&number, &length, 0, VT_I4)))
                return;
            for (LONG i = 0; i < number.lVal && i < 4096; ++i) {
                CComVariant item;
                std::u16string name;
                for (char c : std::to_string(i))
                    name += char16_t(c);
                texts.push_back(member(name, item) ? _asText(item) : CComBSTR());
            }
            return;
        }
        if (source->vt != VT_EMPTY && source->vt != VT_ERROR)
            texts.push_back(_asText(*source));
    }
};

KV_BEGIN_DISPATCH_TABLE(IVocabra)
    KV_DISP_METHOD(1, "load", load)
    KV_DISP_METHOD(2, "save", save)
    KV_DISP_METHOD(3, "clear", clear)
    KV_DISP_METHOD(4, "putString", putString)
    KV_DISP_METHOD(5, "getString", getString)
    KV_DISP_PROPPUT(6, "language", put_language)
    KV_DISP_PROPGET(6, "language", get_language)
    KV_DISP_METHOD(7, "enumKeys", enumKeys)
    KV_DISP_METHOD(8, "getStringWithParams", _getStringWithParamsDisp, KvOptional{nullptr})
    KV_DISP_PROPPUT(9, "publicKeyFile", put_publicKeyFile)
    KV_DISP_METHOD(10, "Clone", Clone)
KV_END_DISPATCH_TABLE()
