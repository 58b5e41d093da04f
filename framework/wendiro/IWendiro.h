// IWendiro: the interfaces of Wendiro, the script library of collection and
// hash-table objects that framework code creates through the object loader
// (module "Wendiro", objects "Omnivell.Collection" and "Omnivell.HashTable").
// The members' slot order is fixed: callers reach Add, Count and Item by slot.
#pragma once

#include <com/Com.h>

// An ordered list of values, indexed from 0.
KV_DEFINE_IID(IWendiroCollection, "B0B37CA8-09F3-4480-B9E0-F2AFDA357178")
struct IWendiroCollection : IDispatch {
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;        // slot 7: the values in order
    virtual HRESULT Clear() = 0;                                     // slot 8
    virtual HRESULT Remove(LONG index) = 0;                          // slot 9: DISP_E_BADINDEX outside
    virtual HRESULT Insert(LONG index, VARIANT value) = 0;           // slot 10: 0..Count
    virtual HRESULT IndexOf(VARIANT value, LONG* index) = 0;         // slot 11: -1 when absent
    virtual HRESULT put_Item(LONG index, VARIANT value) = 0;         // slot 12
    virtual HRESULT ToArray(VARIANT* array) = 0;                     // slot 13: array of variants
    virtual HRESULT Join(BSTR separator, BSTR* text) = 0;            // slot 14: values as text
    virtual HRESULT get_Item(LONG index, VARIANT* value) = 0;        // slot 15
    virtual HRESULT Exists(VARIANT value, VARIANT_BOOL* exists) = 0; // slot 16
    virtual HRESULT Copy(IDispatch** copy) = 0;                      // slot 17: a new collection
    virtual HRESULT get_Count(LONG* count) = 0;                      // slot 18
    virtual HRESULT Add(VARIANT value) = 0;                          // slot 19: appends

protected:
    ~IWendiroCollection() = default;
};

KV_BEGIN_DISPATCH_TABLE(IWendiroCollection)
    KV_DISP_PROPGET(DISPID_NEWENUM, "_NewEnum", get__NewEnum)
    KV_DISP_METHOD(1, "Clear", Clear)
    KV_DISP_METHOD(2, "Remove", Remove)
    KV_DISP_METHOD(3, "Insert", Insert)
    KV_DISP_METHOD(4, "IndexOf", IndexOf)
    KV_DISP_PROPPUT(DISPID_VALUE, "Item", put_Item)
    KV_DISP_METHOD(5, "ToArray", ToArray)
    KV_DISP_METHOD(6, "Join", Join, KvOptional{","})
    KV_DISP_PROPGET(DISPID_VALUE, "Item", get_Item)
    KV_DISP_METHOD(7, "Exists", Exists)
    KV_DISP_METHOD(8, "Copy", Copy)
    KV_DISP_PROPGET(9, "Count", get_Count)
    KV_DISP_METHOD(10, "Add", Add)
KV_END_DISPATCH_TABLE()

// Values by string key (exact comparison), kept in the order keys were first added.
KV_DEFINE_IID(IWendiroHashTable, "FFDD8A44-755F-4E44-8A17-49D81DE2F8C1")
struct IWendiroHashTable : IDispatch {
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;                  // slot 7: the keys in order
    virtual HRESULT Clear() = 0;                                               // slot 8
    virtual HRESULT Remove(BSTR key) = 0;                                      // slot 9: S_FALSE when absent
    virtual HRESULT Exists(BSTR key, VARIANT_BOOL* exists) = 0;                // slot 10
    virtual HRESULT get_Keys(VARIANT* array) = 0;                              // slot 11: array of strings
    virtual HRESULT get_Values(VARIANT* array) = 0;                            // slot 12: array of variants
    virtual HRESULT put_Item(BSTR key, VARIANT value) = 0;                     // slot 13: adds or replaces
    virtual HRESULT get_Item(BSTR key, VARIANT* value) = 0;                    // slot 14: empty when absent
    virtual HRESULT get_Count(LONG* count) = 0;                                // slot 15
    virtual HRESULT KeyAt(LONG index, BSTR* key) = 0;                          // slot 16
    virtual HRESULT ItemAt(LONG index, VARIANT* value) = 0;                    // slot 17
    virtual HRESULT Lookup(BSTR key, VARIANT fallback, VARIANT* value) = 0;    // slot 18
    virtual HRESULT IndexOfKey(BSTR key, LONG* index) = 0;                     // slot 19: -1 when absent
    virtual HRESULT Copy(IDispatch** copy) = 0;                                // slot 20: a new table
    virtual HRESULT Add(BSTR key, VARIANT value) = 0;                          // slot 21: adds or replaces

protected:
    ~IWendiroHashTable() = default;
};

KV_BEGIN_DISPATCH_TABLE(IWendiroHashTable)
    KV_DISP_PROPGET(DISPID_NEWENUM, "_NewEnum", get__NewEnum)
    KV_DISP_METHOD(1, "Clear", Clear)
    KV_DISP_METHOD(2, "Remove", Remove)
    KV_DISP_METHOD(3, "Exists", Exists)
    KV_DISP_PROPGET(4, "Keys", get_Keys)
    KV_DISP_PROPGET(5, "Values", get_Values)
    KV_DISP_PROPPUT(DISPID_VALUE, "Item", put_Item)
    KV_DISP_PROPGET(DISPID_VALUE, "Item", get_Item)
    KV_DISP_PROPGET(6, "Count", get_Count)
    KV_DISP_METHOD(7, "KeyAt", KeyAt)
    KV_DISP_METHOD(8, "ItemAt", ItemAt)
    KV_DISP_METHOD(9, "Lookup", Lookup, KvOptional{nullptr})
    KV_DISP_METHOD(10, "IndexOfKey", IndexOfKey)
    KV_DISP_METHOD(11, "Copy", Copy)
    KV_DISP_METHOD(12, "Add", Add)
KV_END_DISPATCH_TABLE()
