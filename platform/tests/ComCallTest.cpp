// KvComCall and KvComGet, the bodies of COM methods: what a body answers or
// throws becomes the method's HRESULT, and a getter's out-pointer is checked,
// cleared and set.
#include <com/Com.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

TEST(ComCall, BodiesAnswerThroughAndExceptionsBecomeCodes)
{
    EXPECT_EQ(KvComCall([]() -> HRESULT { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(KvComCall([]() -> HRESULT { return E_INVALIDARG; }), E_INVALIDARG);
    bool hasRun = false;
    EXPECT_EQ(KvComCall([&] { hasRun = true; }), S_OK); // nothing returned: done
    EXPECT_TRUE(hasRun);
    EXPECT_EQ(KvComCall([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(KvComCall([] { throw std::runtime_error("library failure"); }), E_UNEXPECTED);
    EXPECT_EQ(KvComCall([] { throw 42; }), E_UNEXPECTED);
}

TEST(ComCall, GettersCheckClearAndSetTheirOutPointer)
{
    bool hasRun = false;
    EXPECT_EQ(KvComGet(static_cast<LONG*>(nullptr), [&] {
                  hasRun = true;
                  return LONG(1);
              }),
              E_POINTER);
    EXPECT_FALSE(hasRun); // no out-pointer: the body never runs

    LONG value = 7;
    EXPECT_EQ(KvComGet(&value, [] { return LONG(42); }), S_OK);
    EXPECT_EQ(value, 42);

    // a body that throws leaves the value cleared, not stale
    BSTR text = SysAllocString(u"stale");
    BSTR const stale = text;
    EXPECT_EQ(KvComGet(&text, []() -> BSTR { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(text, nullptr);
    SysFreeString(stale);

    EXPECT_EQ(KvComGet(&text, [] { return SysAllocString(u"name"); }), S_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"name");
    SysFreeString(text);
}
