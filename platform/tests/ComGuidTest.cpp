/*
 * Checks GUID values, their text forms and the task memory allocator. One constant, kLoader,
 * carries most of the GUID cases; its sixteen bytes all differ, so a swapped byte or field cannot
 * go unnoticed. It is compared first field by field and byte by byte, then written to text and
 * parsed back, first through the Kv helpers and then through the Win32-style calls, which have
 * stricter input and their own error codes. The last test passes blocks between IMalloc and the
 * CoTaskMem functions.
 */
#include <com/ComMemory.h>
#include <com/ComInterfaces.h>

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr GUID kLoader = KvGuid("{80658AEB-AFCA-48A1-BA20-150625FAEC90}");

TEST(ComGuid, WindowsLayout)
{
    EXPECT_EQ(kLoader.Data1, 0x80658AEBu);
    EXPECT_EQ(kLoader.Data2, 0xAFCA);
    EXPECT_EQ(kLoader.Data3, 0x48A1);
    // Data4 is a byte array, so it keeps the order of the text and is not swapped.
    const unsigned char data4[] = {0xBA, 0x20, 0x15, 0x06, 0x25, 0xFA, 0xEC, 0x90};
    EXPECT_EQ(std::memcmp(kLoader.Data4, data4, 8), 0);
    // in memory the first three fields are little-endian (the binary GUID layout COM callers share)
    static_assert(sizeof(GUID) == 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&kLoader);
    // 0x80658AEB is stored as EB 8A 65 80, 0xAFCA as CA AF and 0x48A1 as A1 48.
    const unsigned char expected[] = {0xEB, 0x8A, 0x65, 0x80, 0xCA, 0xAF, 0xA1, 0x48};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(KvGuid("80658aeb-afca-48a1-ba20-150625faec90"), kLoader);
}

TEST(ComGuid, TextRoundTrip)
{
    EXPECT_EQ(KvGuidToString(kLoader), "{80658AEB-AFCA-48A1-BA20-150625FAEC90}");
    EXPECT_EQ(KvGuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
    for (const char* text : {"{80658aeb-afca-48a1-ba20-150625faec90}", "80658AEB-AFCA-48A1-BA20-150625FAEC90"}) {
        SCOPED_TRACE(text);
        const auto parsed = KvGuidFromString(std::string_view(text));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, kLoader);
        EXPECT_EQ(KvGuidFromString(KvGuidToString(*parsed)), parsed);
    }
    // The parser answers an optional, and an empty one never equals a GUID, so this also fails if
    // parsing is refused.
    EXPECT_EQ(KvGuidFromString(std::u16string_view(u"{80658AEB-AFCA-48A1-BA20-150625FAEC90}")), kLoader);
}

TEST(ComGuid, MalformedTextIsRefused)
{
    const char* bad[] = {
        "",
        "{80658AEB-AFCA-48A1-BA20-150625FAEC90",   // one brace
        "80658AEB-AFCA-48A1-BA20-150625FAEC90}",   // one brace
        "{80658AEB-AFCA-48A1-BA20-150625FAEC9}",   // short
        "{80658AEB-AFCA-48A1-BA20-150625FAEC900}", // long
        "{80658AEB+AFCA-48A1-BA20-150625FAEC90}",  // separator
        "{80658AEBA-FCA-48A1-BA20-150625FAEC90}",  // hyphen misplaced
        "{80658AEG-AFCA-48A1-BA20-150625FAEC90}",  // not hex
        "(80658AEB-AFCA-48A1-BA20-150625FAEC90)",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(KvGuidFromString(std::string_view(text)));
    }
}

TEST(ComGuid, Win32Shapes)
{
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters; the terminator makes 39.
    OLECHAR buffer[39];
    EXPECT_EQ(StringFromGUID2(kLoader, buffer, 38), 0);
    EXPECT_EQ(StringFromGUID2(kLoader, buffer, 39), 39);
    EXPECT_EQ(std::u16string_view(buffer), u"{80658AEB-AFCA-48A1-BA20-150625FAEC90}");

    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kLoader, &text), S_OK);
    EXPECT_EQ(std::u16string_view(text), u"{80658AEB-AFCA-48A1-BA20-150625FAEC90}");
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, kLoader);
    // The caller owns the string from StringFromCLSID; it is freed here, after its last use as
    // parser input.
    CoTaskMemFree(text);

    // the Win32 parsers want the braced form
    EXPECT_EQ(CLSIDFromString(u"80658AEB-AFCA-48A1-BA20-150625FAEC90", &back), CO_E_CLASSSTRING);
    // back still held kLoader from the successful parse, so this shows that a refused text resets
    // the output.
    EXPECT_EQ(back, GUID_NULL);
    IID iid{};
    EXPECT_EQ(IIDFromString(u"{00020400-0000-0000-C000-000000000046}", &iid), S_OK);
    EXPECT_EQ(iid, IID_IDispatch);
    // The same kind of failure has another code here than the CO_E_CLASSSTRING of CLSIDFromString.
    EXPECT_EQ(IIDFromString(u"nonsense", &iid), E_INVALIDARG);
}

TEST(ComGuid, InterfaceIdsBoundToTypes)
{
    EXPECT_EQ(__uuidof(IDispatch), IID_IDispatch);
    EXPECT_EQ(__uuidof(IUnknown*), IID_IUnknown);
    EXPECT_EQ(KvGuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(KvGuidToString(IID_IConnectionPointContainer), "{B196B284-BAB4-101A-B69C-00AA00341D07}");
    EXPECT_NE(IID_IDispatchEx, IID_IDispatch);
}

TEST(ComMemory, TaskAllocator)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
    void* block = malloc->Alloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc->GetSize(block), 10u);
    block = malloc->Realloc(block, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc->GetSize(block), 100u);
    // task memory and the allocator are one heap: either frees the other's blocks
    CoTaskMemFree(block);
    // A request for zero bytes still yields a block, which has to be freed like any other.
    void* other = CoTaskMemAlloc(0);
    EXPECT_NE(other, nullptr);
    malloc->Free(other);
    EXPECT_EQ(CoGetMalloc(1, nullptr), E_INVALIDARG);
}

} // namespace
