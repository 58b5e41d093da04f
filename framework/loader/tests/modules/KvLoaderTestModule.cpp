// A framework module for the loader tests: serves "Kv.LoaderTestObject", whose
// Name property tells the tests which file was loaded.
#include <com/Com.h>
#include <shared/OmnivellObjectFactory.h>

#include <KnownFolders.h>

inline constexpr CLSID CLSID_KvLoaderTestObject = KvGuid("{5E0B7F31-2C4D-4A8B-9E61-0D3F7A2B8C15}");

KV_DEFINE_IID(IKvLoaderTestObject, "5E0B7F32-2C4D-4A8B-9E61-0D3F7A2B8C15")
struct IKvLoaderTestObject : IDispatch {
    virtual HRESULT get_Folder(BSTR* folder) = 0;

protected:
    ~IKvLoaderTestObject() = default;
};
KV_BEGIN_DISPATCH_TABLE(IKvLoaderTestObject)
    KV_DISP_PROPGET(1, "Folder", get_Folder)
KV_END_DISPATCH_TABLE()

class CKvLoaderTestObject : public CComObjectRoot,
                            public CComCoClass<CKvLoaderTestObject, &CLSID_KvLoaderTestObject>,
                            public IDispatchImpl<IKvLoaderTestObject> {
public:
    BEGIN_COM_MAP(CKvLoaderTestObject)
    COM_INTERFACE_ENTRY(IKvLoaderTestObject)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // the real folder of the module file this object came from
    HRESULT get_Folder(BSTR* folder) override
    {
        if (!folder)
            return E_POINTER;
        *folder = KvBstrFromUtf8(libraryFolderOf(reinterpret_cast<const void*>(&CLSID_KvLoaderTestObject)));
        return S_OK;
    }
};

KV_OMNIVELL_OBJECTS({u"Kv.LoaderTestObject", &CKvLoaderTestObject::_createInstance})
