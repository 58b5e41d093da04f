// ComTestServer: the interface of the COM server library the tests build, register
// with kvregsvr and create through CoCreateInstance (its ids are the tests' own).
#pragma once

#include <com/Com.h>

inline constexpr CLSID CLSID_KvComTestObject = KvGuid("{5D0C7E3A-1B2F-4C61-9E0A-7F3B2D4C5E61}");
inline constexpr GUID APPID_KvComTestServer = KvGuid("{5D0C7E3A-1B2F-4C61-9E0A-7F3B2D4C5E62}");

KV_DEFINE_IID(IKvComTestObject, "5D0C7E3A-1B2F-4C61-9E0A-7F3B2D4C5E63")
struct IKvComTestObject : IDispatch {
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;

protected:
    ~IKvComTestObject() = default;
};

KV_BEGIN_DISPATCH_TABLE(IKvComTestObject)
KV_DISP_METHOD(1, "Add", Add)
KV_DISP_PROPGET(2, "Name", get_Name)
KV_DISP_PROPPUT(2, "Name", put_Name)
KV_END_DISPATCH_TABLE()
