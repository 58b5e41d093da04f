// OmnivellObjectFactory: the factory export every framework library offers the
// object loader, `OmnivellGetObject` (object name, out IDispatch). One line in a
// library's .cpp declares the names it serves and the classes behind them:
//   KV_OMNIVELL_OBJECTS({u"Omnivell.Vocabra", &CVocabra::_createInstance})
// Names compare ignoring ASCII case. Called on the caller's (user-interface) thread.
#pragma once

#include <KvExport.h>
#include <com/Com.h>

#include <initializer_list>
#include <string_view>

struct KvOmnivellObject {
    const char16_t* name;
    HRESULT (*create)(IUnknown* outer, REFIID riid, void** object); // CComCoClass::_createInstance
};

// The signature of the export, for the loader's dlsym.
using OmnivellGetObjectFn = HRESULT (*)(LPCOLESTR name, IDispatch** object);

inline bool KvOmnivellNameEquals(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// E_INVALIDARG for a null name, E_POINTER for a null out, CLASS_E_CLASSNOTAVAILABLE
// for a name not served; else the new object's IDispatch (the caller's one
// reference) or its creation failure.
inline HRESULT KvOmnivellGetObject(std::initializer_list<KvOmnivellObject> objects, LPCOLESTR name, IDispatch** out)
{
    if (!name)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::u16string_view wanted(name);
    for (const KvOmnivellObject& entry : objects)
        if (KvOmnivellNameEquals(wanted, entry.name))
            return entry.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(out));
    return CLASS_E_CLASSNOTAVAILABLE;
}

#define KV_OMNIVELL_OBJECTS(...)                                                                                   \
    extern "C" KV_EXPORT HRESULT OmnivellGetObject(LPCOLESTR name, IDispatch** out)                                \
    {                                                                                                              \
        try {                                                                                                      \
            return KvOmnivellGetObject({__VA_ARGS__}, name, out);                                                  \
        } catch (...) {                                                                                            \
            return E_UNEXPECTED; /* nothing crosses the export */                                                  \
        }                                                                                                          \
    }
