/*
 * Drives a small calculator object through IDispatch::Invoke, as a script would, and checks how a
 * dispatch table turns loosely typed arguments into typed C++ calls. The table ties ids and names
 * to the interface's methods, CTestCalc implements them, and Call packs arguments into DISPPARAMS
 * and keeps the result and the error index. The fixture makes a fresh object per test, reachable
 * both as ITestCalc and through Call. Error information lives per thread and is taken by whoever
 * reads it first, so the order of failing calls and GetErrorInfo matters in the tests that use it.
 */
#include <com/Com.h>

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

// Interfaces and their tables live at global scope (the id and table templates are specialised there).
constexpr CLSID CLSID_TestCalc = KvGuid("{2C7A4E10-6B3D-4F8A-9D21-0E5F6A7B8C91}");

KV_DEFINE_IID(ITestCalc, "2C7A4E10-6B3D-4F8A-9D21-0E5F6A7B8C92")
struct ITestCalc : IDispatch {
    virtual HRESULT get_Value(LONG* value) = 0;
    virtual HRESULT put_Value(LONG value) = 0;
    virtual HRESULT Subtract(LONG a, LONG b, LONG* result) = 0;
    virtual HRESULT Concat(BSTR a, BSTR b, BSTR* result) = 0;
    virtual HRESULT get_Item(LONG index, BSTR* text) = 0;
    virtual HRESULT put_Item(LONG index, BSTR text) = 0;
    virtual HRESULT Split(BSTR text, BSTR* head, LONG* restLength) = 0;
    virtual HRESULT Scale(double value, LONG factor, VARIANT_BOOL negate, double* result) = 0;
    virtual HRESULT Describe(VARIANT value, BSTR* result) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* flag) = 0;
    virtual HRESULT Fail(BSTR message) = 0;
    virtual HRESULT FailPlain() = 0;
    virtual HRESULT Throws() = 0;
    virtual HRESULT Twin(ITestCalc** twin) = 0;
    virtual HRESULT get_Peer(IDispatch** peer) = 0;
    virtual HRESULT putref_Peer(IDispatch* peer) = 0;

protected:
    ~ITestCalc() = default;
};

// An id may appear twice when a property has both a get and a put entry, as 0, 3 and 12 do. Id 0
// is the value property, which conversions of the object read. KvNoRetval keeps the last pointer
// of Split an ordinary out argument instead of the call's result. KvOptional describes the
// trailing inputs: Scale needs its value, while factor falls back to 10 and negate to false; a
// null entry marks the argument optional without a default.
KV_BEGIN_DISPATCH_TABLE(ITestCalc)
KV_DISP_PROPGET(0, "Value", get_Value)
KV_DISP_PROPPUT(0, "Value", put_Value)
KV_DISP_METHOD(1, "Subtract", Subtract)
KV_DISP_METHOD(2, "Concat", Concat)
KV_DISP_PROPGET(3, "Item", get_Item)
KV_DISP_PROPPUT(3, "Item", put_Item)
KV_DISP_METHOD(4, "Split", Split, KvNoRetval{})
KV_DISP_METHOD(5, "Scale", Scale, KvOptional{"10", "false"})
KV_DISP_METHOD(6, "Describe", Describe, KvOptional{nullptr})
KV_DISP_PROPGET(7, "Flag", get_Flag)
KV_DISP_METHOD(8, "Fail", Fail)
KV_DISP_METHOD(9, "FailPlain", FailPlain)
KV_DISP_METHOD(10, "Throws", Throws)
KV_DISP_METHOD(11, "Twin", Twin)
KV_DISP_PROPGET(12, "Peer", get_Peer)
KV_DISP_PROPPUTREF(12, "Peer", putref_Peer)
KV_END_DISPATCH_TABLE()

namespace {

// The methods write through their out-pointers without checking them, so whoever calls them has to
// supply valid ones. Under Invoke that is the dispatcher's job, even for out arguments the caller
// left out.
class CTestCalc : public CComObjectRoot, public CComCoClass<CTestCalc, &CLSID_TestCalc>, public IDispatchImpl<ITestCalc> {
public:
    BEGIN_COM_MAP(CTestCalc)
    COM_INTERFACE_ENTRY(ITestCalc)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get_Value(LONG* value) override
    {
        *value = m_value;
        return S_OK;
    }
    HRESULT put_Value(LONG value) override
    {
        m_value = value;
        return S_OK;
    }
    HRESULT Subtract(LONG a, LONG b, LONG* result) override
    {
        *result = a - b;
        return S_OK;
    }
    HRESULT Concat(BSTR a, BSTR b, BSTR* result) override
    {
        // The joined text is built in a wrapper and then detached, so the caller owns the returned
        // string and the wrapper's destructor has nothing left to free.
        CComBSTR joined(KvBstrView(a));
        joined.Append(KvBstrView(b));
        *result = joined.Detach();
        return S_OK;
    }
    HRESULT get_Item(LONG index, BSTR* text) override
    {
        // Valid indexes are 0 to 2. The failure code has to come out of Invoke unchanged, which
        // the "member fails" case checks with index 7.
        if (index < 0 || index >= 3)
            return E_INVALIDARG;
        return m_items[index].CopyTo(text);
    }
    HRESULT put_Item(LONG index, BSTR text) override
    {
        if (index < 0 || index >= 3)
            return E_INVALIDARG;
        m_items[index] = text;
        return S_OK;
    }
    HRESULT Split(BSTR text, BSTR* head, LONG* restLength) override
    {
        // The head takes at most two characters and the rest is only counted: "abcdef" gives "ab"
        // and 4, "xyz" gives "xy" and 1, and a text of two characters or fewer gives a rest of 0.
        const std::u16string_view view = KvBstrView(text);
        *head = SysAllocStringLen(view.data(), UINT(std::min<std::size_t>(view.size(), 2)));
        *restLength = LONG(view.size() > 2 ? view.size() - 2 : 0);
        return S_OK;
    }
    HRESULT Scale(double value, LONG factor, VARIANT_BOOL negate, double* result) override
    {
        *result = value * factor * (negate ? -1 : 1);
        return S_OK;
    }
    HRESULT Describe(VARIANT value, BSTR* result) override
    {
        // A left-out argument is an error variant holding DISP_E_PARAMNOTFOUND. Both fields are
        // tested, since an error variant with another code is a real value.
        const bool missing = value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
        *result = KvBstrFromUtf8(missing ? "missing" : "vt" + std::to_string(value.vt));
        return S_OK;
    }
    HRESULT get_Flag(VARIANT_BOOL* flag) override
    {
        *flag = VARIANT_BOOL(short(1)); // a careless true: Invoke must still answer -1
        return S_OK;
    }
    // Error records the message with the interface id for this thread and gives back the code
    // passed to it, so the caller finds both the HRESULT and a description.
    HRESULT Fail(BSTR message) override { return Error(message, IID_ITestCalc, E_INVALIDARG); }
    // Fails without recording anything, unlike Fail, so the dispatcher has to find a description
    // of its own.
    HRESULT FailPlain() override { return E_ACCESSDENIED; }
    HRESULT Throws() override { throw std::runtime_error("must not cross the call"); }
    // The answer is a separate new object, not another reference to this one.
    HRESULT Twin(ITestCalc** twin) override { return CreateInstance(twin); }
    HRESULT get_Peer(IDispatch** peer) override { return m_peer.CopyTo(peer); }
    HRESULT putref_Peer(IDispatch* peer) override
    {
        m_peer = peer;
        return S_OK;
    }

private:
    LONG m_value = 0;
    CComBSTR m_items[3];
    // A counted reference: assigning a new peer releases the old one, and assigning null drops it.
    CComPtr<IDispatch> m_peer;
};

// Calls Invoke with arguments given left to right (reversed here, as callers must).
struct Call {
    CComPtr<IDispatch> object;
    HRESULT hr = S_OK;
    // An arbitrary start value that marks the index as not written; invoke sets it again before
    // each call.
    UINT argError = 12345;
    CComVariant result;

    HRESULT invoke(DISPID id, WORD flags, std::vector<CComVariant> args, EXCEPINFO* exception = nullptr,
                   bool namedPut = false)
    {
        // These are bitwise copies of the variants, so strings and objects still belong to args.
        // They must not be cleared here, and args has to outlive the call, which it does as a
        // by-value parameter.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        // With namedPut the single named id covers rgvarg[0], which after the reversal is the last
        // argument given: the value being put.
        DISPPARAMS params{reversed.data(), namedPut ? &named : nullptr, UINT(reversed.size()), namedPut ? 1u : 0u};
        // Drops what an earlier call returned, so a test that expects an empty result can't be
        // misled by an old one.
        result.Clear();
        argError = 12345;
        hr = object->Invoke(id, IID_NULL, 0, flags, &params, &result, exception, &argError);
        return hr;
    }
};

class ComDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The smart pointer's raw member is filled directly, so m_calc takes over the reference
        // that CreateInstance hands out, while m_call.object adds its own.
        ASSERT_EQ(CTestCalc::CreateInstance(&m_calc.p), S_OK);
        m_call.object = m_calc.p;
    }
    CComPtr<ITestCalc> m_calc;
    Call m_call;
};

TEST_F(ComDispatch, NamesAreCaseInsensitive)
{
    struct NameCase {
        const char16_t* name;
        DISPID id;
    };
    const NameCase cases[] = {{u"Subtract", 1}, {u"subtract", 1}, {u"SUBTRACT", 1}, {u"value", 0}, {u"iTeM", 3}};
    for (const NameCase& c : cases) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        // A start value that no member uses, so a lookup that forgets to write the id shows up.
        DISPID id = -99;
        EXPECT_EQ(m_call.object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, c.id);
    }
    // A name one letter short must not match by prefix, and the id is overwritten with
    // DISPID_UNKNOWN rather than left at 5.
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Subtrac")};
    DISPID id = 5;
    EXPECT_EQ(m_call.object->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // parameter names are not known: the member resolves, the parameter does not
    LPOLESTR withParam[] = {const_cast<LPOLESTR>(u"Subtract"), const_cast<LPOLESTR>(u"a")};
    DISPID ids[2] = {-99, -99};
    EXPECT_EQ(m_call.object->GetIDsOfNames(IID_NULL, withParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // The first argument is reserved and has to be IID_NULL; another id is refused even though the
    // name itself is known.
    EXPECT_EQ(m_call.object->GetIDsOfNames(IID_IDispatch, withParam, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(ComDispatch, ArgumentsArriveReversedAndAreCoerced)
{
    // Subtraction is used because it shows the order: 10 - 3 is 7.
    EXPECT_EQ(m_call.invoke(1, DISPATCH_METHOD, {CComVariant(10), CComVariant(3)}), S_OK);
    EXPECT_EQ(m_call.result.vt, VT_I4);
    EXPECT_EQ(m_call.result.lVal, 7); // -7 when the order is not reversed
    // Callers that can't tell a method from a property send both flags, and a method must accept
    // that. The text "10" and the double 3.0 are both converted to LONG before the call.
    EXPECT_EQ(m_call.invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {CComVariant("10"), CComVariant(3.0)}), S_OK);
    EXPECT_EQ(m_call.result.lVal, 7);
    EXPECT_EQ(m_call.invoke(2, DISPATCH_METHOD, {CComVariant("ab"), CComVariant(12)}), S_OK);
    EXPECT_EQ(m_call.result.vt, VT_BSTR);
    EXPECT_EQ(KvBstrView(m_call.result.bstrVal), u"ab12");
    // a by-reference argument is read through
    LONG ten = 10;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &ten;
    EXPECT_EQ(m_call.invoke(1, DISPATCH_METHOD, {CComVariant(ref), CComVariant(4)}), S_OK);
    EXPECT_EQ(m_call.result.lVal, 6);
}

TEST_F(ComDispatch, Failures)
{
    struct FailCase {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<CComVariant> args;
        HRESULT hr;
        UINT argError; // 12345: not set
    };
    // The standard way to say that an argument was left out while still holding its place in the
    // list.
    CComVariant missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    // The error index counts in rgvarg, from the right. With arguments (1, "x") the bad one is
    // rgvarg[0], so 0 is reported; with ("x", 1) it is rgvarg[1]. The value 1e12 is a number but
    // doesn't fit a 32-bit LONG, hence overflow and not a type mismatch. Errors about the member,
    // the argument count or the body leave the index alone.
    const FailCase cases[] = {
        {"unknown id", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 12345},
        {"method read as property", 1, DISPATCH_PROPERTYGET, {CComVariant(1), CComVariant(2)}, DISP_E_MEMBERNOTFOUND, 12345},
        {"method put", 1, DISPATCH_PROPERTYPUT, {CComVariant(1)}, DISP_E_MEMBERNOTFOUND, 12345},
        {"too many", 1, DISPATCH_METHOD, {CComVariant(1), CComVariant(2), CComVariant(3)}, DISP_E_BADPARAMCOUNT, 12345},
        {"too few", 1, DISPATCH_METHOD, {CComVariant(1)}, DISP_E_BADPARAMCOUNT, 12345},
        {"required left out", 1, DISPATCH_METHOD, {missing, CComVariant(2)}, DISP_E_PARAMNOTOPTIONAL, 1},
        {"not a number", 1, DISPATCH_METHOD, {CComVariant(1), CComVariant("x")}, DISP_E_TYPEMISMATCH, 0},
        {"first not a number", 1, DISPATCH_METHOD, {CComVariant("x"), CComVariant(1)}, DISP_E_TYPEMISMATCH, 1},
        {"too big", 1, DISPATCH_METHOD, {CComVariant(1e12), CComVariant(1)}, DISP_E_OVERFLOW, 1},
        {"member fails", 3, DISPATCH_PROPERTYGET, {CComVariant(7)}, E_INVALIDARG, 12345},
        {"member throws", 10, DISPATCH_METHOD, {}, E_UNEXPECTED, 12345},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_call.invoke(c.id, c.flags, c.args), c.hr);
        EXPECT_EQ(m_call.argError, c.argError);
        EXPECT_EQ(m_call.result.vt, VT_EMPTY);
    }
    // named arguments other than the put value are refused
    VARIANT arg[2];
    VariantInit(&arg[0]);
    VariantInit(&arg[1]);
    arg[0].vt = arg[1].vt = VT_I4;
    // Id 0 would name a parameter, not the value of a put, which needs DISPID_PROPERTYPUT.
    DISPID named = 0;
    DISPPARAMS params{arg, &named, 2, 1};
    EXPECT_EQ(m_call.object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
    // The same arguments with a wrong interface id give the interface error, so that check comes
    // before the one for named arguments.
    EXPECT_EQ(m_call.object->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(ComDispatch, PropertiesWithNamedPut)
{
    // The text "41" is converted to LONG on its way into put_Value, and the read below gives back
    // the number.
    EXPECT_EQ(m_call.invoke(0, DISPATCH_PROPERTYPUT, {CComVariant("41")}, nullptr, true), S_OK);
    EXPECT_EQ(m_call.invoke(0, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(m_call.result.lVal, 41);
    // indexed property: the index comes first, the value is the named last argument (rgvarg[0])
    EXPECT_EQ(m_call.invoke(3, DISPATCH_PROPERTYPUT, {CComVariant(2), CComVariant("two")}, nullptr, true), S_OK);
    // With both flags set, a property that takes an index is still read, and the 2 goes to it as
    // that index.
    EXPECT_EQ(m_call.invoke(3, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {CComVariant(2)}), S_OK);
    EXPECT_EQ(KvBstrView(m_call.result.bstrVal), u"two");
    // a method call of a property reads it ("obj.Value()")
    EXPECT_EQ(m_call.invoke(0, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(m_call.result.lVal, 41);
    // results of boolean members are -1, whatever non-zero value the member wrote
    EXPECT_EQ(m_call.invoke(7, DISPATCH_PROPERTYGET, {}), S_OK);
    EXPECT_EQ(m_call.result.vt, VT_BOOL);
    EXPECT_EQ(m_call.result.boolVal, VARIANT_TRUE);
    // an object converts through its value property
    CComVariant self(static_cast<IDispatch*>(m_call.object.p)), number;
    // The conversion reads the member with id 0, Value, which still holds 41. VARIANT_NOVALUEPROP
    // forbids that read, so the same object then has no number to offer.
    EXPECT_EQ(VariantChangeType(&number, &self, 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, 41);
    EXPECT_EQ(VariantChangeType(&number, &self, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST_F(ComDispatch, ByReferenceOutValues)
{
    // a BSTR variable by reference: its old text is replaced (and freed)
    BSTR head = SysAllocString(u"old");
    VARIANT headRef;
    VariantInit(&headRef);
    headRef.vt = VT_BYREF | VT_BSTR;
    headRef.pbstrVal = &head;
    // a VARIANT variable by reference receives whatever type the member writes
    VARIANT rest;
    VariantInit(&rest);
    rest.vt = VT_BSTR;
    rest.bstrVal = SysAllocString(u"replaced");
    VARIANT restRef;
    VariantInit(&restRef);
    restRef.vt = VT_BYREF | VT_VARIANT;
    restRef.pvarVal = &rest;
    // Split writes "ab" and 4. The first goes into the caller's BSTR variable; the second turns
    // the caller's variant from a string into a LONG, and its former text has to be released on
    // the way.
    EXPECT_EQ(m_call.invoke(4, DISPATCH_METHOD, {CComVariant("abcdef"), CComVariant(headRef), CComVariant(restRef)}), S_OK);
    EXPECT_EQ(KvBstrView(head), u"ab");
    EXPECT_EQ(rest.vt, VT_I4);
    EXPECT_EQ(rest.lVal, 4);
    EXPECT_EQ(m_call.result.vt, VT_EMPTY); // [out] is not the result
    SysFreeString(head);

    // a by-reference double receives the coerced value
    double restAsDouble = 0;
    VARIANT doubleRef;
    VariantInit(&doubleRef);
    doubleRef.vt = VT_BYREF | VT_R8;
    doubleRef.pdblVal = &restAsDouble;
    // The empty variant in the middle is no reference, so the head has nowhere to go and is
    // dropped, while the count of 1 is converted from LONG to the double the caller supplied.
    EXPECT_EQ(m_call.invoke(4, DISPATCH_METHOD, {CComVariant("xyz"), CComVariant(), CComVariant(doubleRef)}), S_OK);
    EXPECT_EQ(restAsDouble, 1.0);
    // out arguments left out are written to scratch and dropped
    EXPECT_EQ(m_call.invoke(4, DISPATCH_METHOD, {CComVariant("xyz")}), S_OK);
}

TEST_F(ComDispatch, OptionalArgumentsAndDefaults)
{
    CComVariant missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    struct OptCase {
        std::vector<CComVariant> args;
        double want;
    };
    // With value 2.0 the rows work out as 2 * 10 = 20, 2 * 3 = 6, 2 * 10 * -1 = -20 and 2 * 4 * -1
    // = -8. The third leaves out the middle argument, so the default has to be applied by position
    // and not only at the end of the list.
    const OptCase cases[] = {
        {{CComVariant(2.0)}, 20.0},
        {{CComVariant(2.0), CComVariant(3)}, 6.0},
        {{CComVariant(2.0), missing, CComVariant(true)}, -20.0},
        {{CComVariant(2.0), CComVariant("4"), CComVariant("true")}, -8.0},
    };
    for (const OptCase& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(m_call.invoke(5, DISPATCH_METHOD, c.args), S_OK);
        EXPECT_EQ(m_call.result.vt, VT_R8);
        EXPECT_EQ(m_call.result.dblVal, c.want);
    }
    // The value has no default, so an empty list is one argument short.
    EXPECT_EQ(m_call.invoke(5, DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
    // an optional VARIANT without default arrives as "parameter not found"
    EXPECT_EQ(m_call.invoke(6, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(KvBstrView(m_call.result.bstrVal), u"missing");
    EXPECT_EQ(m_call.invoke(6, DISPATCH_METHOD, {CComVariant(5)}), S_OK);
    // The 5 arrives as an ordinary LONG variant, whose type number VT_I4 is 3.
    EXPECT_EQ(KvBstrView(m_call.result.bstrVal), u"vt3");

    const DispInterface& table = KvDispatchTableOf<ITestCalc>::s_table;
    const DispMember* scale = KvDispFindMember(table, std::u16string_view(u"scale"));
    ASSERT_NE(scale, nullptr);
    // The result pointer counts as a parameter: value is 0, factor 1, negate 2 and the result 3,
    // which is why retval is 3 while callers pass at most three arguments.
    EXPECT_EQ(scale->paramCount, 4u);
    EXPECT_EQ(scale->retval, 3);
    EXPECT_EQ(scale->resultVt, VT_R8);
    EXPECT_EQ(scale->params[2].vt, VT_BOOL);
    EXPECT_FALSE(scale->isOptional(0));
    EXPECT_STREQ(scale->defaultText(1), "10");
    EXPECT_STREQ(scale->defaultText(2), "false");
}

TEST_F(ComDispatch, ExceptionInfoFromErrorInfo)
{
    EXCEPINFO info{};
    // When the caller supplies an EXCEPINFO, the return value only says that an exception
    // occurred; the member's own code moves to scode and its message to the description.
    EXPECT_EQ(m_call.invoke(8, DISPATCH_METHOD, {CComVariant("the disk is gone")}, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_EQ(KvBstrView(info.bstrDescription), u"the disk is gone");
    // The strings in the structure belong to the caller and have to be released before it is used
    // for another call.
    KvClearExcepInfo(&info);
    // the error information was handed over into the EXCEPINFO
    CComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);

    // without EXCEPINFO the member's HRESULT comes back and the error info stays for the caller
    EXPECT_EQ(m_call.invoke(8, DISPATCH_METHOD, {CComVariant("second")}), E_INVALIDARG);
    CComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    CComBSTR description;
    EXPECT_EQ(error->GetDescription(&description), S_OK);
    EXPECT_EQ(description.view(), u"second");
    GUID guid{};
    EXPECT_EQ(error->GetGUID(&guid), S_OK);
    // This is the interface id that Fail passed to Error.
    EXPECT_EQ(guid, IID_ITestCalc);

    // a failure without error information still fills scode and a system text, never a stale description
    AtlReportError(CLSID_NULL, "stale", GUID_NULL, E_FAIL);
    // The "stale" text was recorded just before this call. FailPlain records nothing, so the
    // dispatcher must discard the old record before it calls the member, or the caller would read
    // about the wrong failure.
    EXPECT_EQ(m_call.invoke(9, DISPATCH_METHOD, {}, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_ACCESSDENIED);
    EXPECT_GT(SysStringLen(info.bstrDescription), 0u);
    EXPECT_NE(KvBstrToUtf8(info.bstrDescription), "stale");
    KvClearExcepInfo(&info);
}

TEST_F(ComDispatch, InterfaceResultsAndMemberKinds)
{
    EXPECT_EQ(m_call.invoke(11, DISPATCH_METHOD, {}), S_OK);
    // Twin returns an ITestCalc pointer, which a variant can only carry as IDispatch; the query
    // below gets the typed interface back.
    ASSERT_EQ(m_call.result.vt, VT_DISPATCH);
    CComQIPtr<ITestCalc> twin(m_call.result.pdispVal);
    ASSERT_TRUE(twin);
    EXPECT_FALSE(CComPtr<IUnknown>(m_calc.p).IsEqualObject(twin));

    // Pairs a member id with the flags its table entries add up to: a property with get and put
    // entries reports both.
    struct KindCase {
        DISPID id;
        WORD kinds;
    };
    const KindCase cases[] = {{0, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
                              {1, DISPATCH_METHOD},
                              {7, DISPATCH_PROPERTYGET},
                              {12, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUTREF}};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.id);
        WORD kinds = 0;
        EXPECT_EQ(KvDispGetMemberKinds(m_call.object, c.id, &kinds), S_OK);
        EXPECT_EQ(kinds, c.kinds);
    }
    WORD kinds = 0;
    EXPECT_EQ(KvDispGetMemberKinds(m_call.object, 42, &kinds), DISP_E_MEMBERNOTFOUND);

    // CTestCalc's interface map doesn't list this interface, yet the object has to answer for it.
    CComQIPtr<IDispatchMembers> members(m_call.object.p);
    ASSERT_TRUE(members);
    const DispInterface* table = nullptr;
    EXPECT_EQ(members->GetDispInterface(&table), S_OK);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->name, "ITestCalc");
    EXPECT_EQ(*table->iid, IID_ITestCalc);
    UINT count = 9;
    EXPECT_EQ(m_call.object->GetTypeInfoCount(&count), S_OK);
    // The object offers no type information; the table takes its place. The count starts at 9 so
    // that a missing write would show.
    EXPECT_EQ(count, 0u);
}

TEST_F(ComDispatch, PutByReference)
{
    CComPtr<ITestCalc> other;
    ASSERT_EQ(CTestCalc::CreateInstance(&other.p), S_OK);
    EXPECT_EQ(m_call.invoke(12, DISPATCH_PROPERTYPUTREF, {CComVariant(static_cast<IDispatch*>(other.p))}, nullptr, true), S_OK);
    EXPECT_EQ(m_call.invoke(12, DISPATCH_PROPERTYGET, {}), S_OK);
    ASSERT_EQ(m_call.result.vt, VT_DISPATCH);
    // Compared by object identity, because the stored pointer and this one may be different
    // interfaces of the same object.
    EXPECT_TRUE(CComPtr<IUnknown>(other.p).IsEqualObject(m_call.result.pdispVal));
    // a plain put of a property that only has put-by-reference is served by it
    EXPECT_EQ(m_call.invoke(12, DISPATCH_PROPERTYPUT, {CComVariant(static_cast<IDispatch*>(nullptr))}, nullptr, true), S_OK);
    EXPECT_EQ(m_call.invoke(12, DISPATCH_PROPERTYGET, {}), S_OK);
    // Putting null cleared the peer, and the getter reports that as success with a null object.
    EXPECT_EQ(m_call.result.pdispVal, nullptr);
    // a number is no object
    EXPECT_EQ(m_call.invoke(12, DISPATCH_PROPERTYPUTREF, {CComVariant(5)}, nullptr, true), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(m_call.argError, 0u);
}

TEST_F(ComDispatch, ObjectIdentityAndQueryInterface)
{
    CComPtr<IUnknown> a, b;
    EXPECT_EQ(m_calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    EXPECT_EQ(m_call.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    // COM identity: asking for IUnknown through different interfaces of one object must give the
    // same pointer, as comparisons of objects depend on it.
    EXPECT_EQ(a.p, b.p);
    CComQIPtr<IUnknown> viaQi(m_call.object.p);
    EXPECT_EQ(viaQi.p, a.p);
    CComQIPtr<ITestCalc> calc(viaQi);
    EXPECT_EQ(calc.p, m_calc.p);
    calc = static_cast<IUnknown*>(calc.p); // assigning the object to itself keeps it
    EXPECT_EQ(calc.p, m_calc.p);
    CComQIPtr<IStream> noStream(viaQi.p);
    EXPECT_TRUE(!noStream);
    CComPtr<IStream> none;
    // A refused query has to null the pointer too, so that a caller who ignores the code doesn't
    // release garbage.
    EXPECT_EQ(m_calc->QueryInterface(&none.p), E_NOINTERFACE);
    EXPECT_EQ(none.p, nullptr);
    EXPECT_EQ(m_calc->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

TEST(ComErrorInfo, ThreadLocalAndTakenOnce)
{
    CComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(u"main thread"));
    CComQIPtr<IErrorInfo> info(create.p);
    ASSERT_TRUE(info);
    EXPECT_EQ(SetErrorInfo(0, info), S_OK);

    HRESULT seenByOther = E_FAIL;
    // The join both ends the other thread and makes its result readable here. That thread must see
    // no error information, since the record set above belongs to this one.
    std::thread([&] {
        CComPtr<IErrorInfo> other;
        seenByOther = GetErrorInfo(0, &other);
    }).join();
    EXPECT_EQ(seenByOther, S_FALSE);

    CComPtr<IErrorInfo> got;
    EXPECT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(got.p, info.p);
    CComPtr<IErrorInfo> again;
    // Reading the record removed it, so a second read finds nothing and leaves the pointer null,
    // ready for reuse below.
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
    EXPECT_EQ(again.p, nullptr);

    // The code passed in is returned, so a method can report and return in one statement.
    EXPECT_EQ(AtlReportError(CLSID_NULL, "plain text", GUID_NULL, E_ABORT), E_ABORT);
    ASSERT_EQ(GetErrorInfo(0, &again), S_OK);
    CComBSTR description, source;
    again->GetDescription(&description);
    again->GetSource(&source);
    EXPECT_EQ(description.utf8(), "plain text");
    // A null class id names no source, so the text is empty.
    EXPECT_EQ(source.Length(), 0u);
}

} // namespace
