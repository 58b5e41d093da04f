// The test server: one apartment coclass with a dual interface, declared the way
// every COM library of ours declares its classes (see platform/com/README.md).
#include "ComTestServer.h"

class CKvComTestObject : public CComObjectRoot,
                         public CComCoClass<CKvComTestObject, &CLSID_KvComTestObject>,
                         public IDispatchImpl<IKvComTestObject> {
public:
    KV_DECLARE_REGISTRY("KvTest.ComTestObject.1", "KvTest.ComTestObject", "KvComTestObject Class")

    BEGIN_COM_MAP(CKvComTestObject)
    COM_INTERFACE_ENTRY(IKvComTestObject)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Add(LONG a, LONG b, LONG* sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return m_name.CopyTo(name); }
    HRESULT put_Name(BSTR name) override
    {
        m_name = name;
        return S_OK;
    }

private:
    CComBSTR m_name{u"test"};
};

KV_COM_SERVER_WITH_APPID(&APPID_KvComTestServer, "KvComTestServer", CKvComTestObject)
