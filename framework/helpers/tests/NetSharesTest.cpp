// Network shares: the listing into a hash table from an injected source (no
// network), share records and their flag bits, the one table of type names,
// errors with their text, and Samba user shares read from a fixture folder.
#include <framework/helpers/CNetShareInfo.h>
#include <framework/helpers/NetShares.h>

#include "HelpersTestSupport.h"

#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// A loader that has nothing to give.
class CRefusingLoader : public CComObjectRoot, public IDispatchImpl<IObjectLoader> {
public:
    BEGIN_COM_MAP(CRefusingLoader)
    COM_INTERFACE_ENTRY(IObjectLoader)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    HRESULT CreateObject(BSTR, BSTR, IDispatch** out) override
    {
        *out = nullptr;
        // The call fails and hands out null, so code that needs a hash table from this loader has
        // nothing to work with.
        return E_INVALIDARG;
    }
};

// Stands in for the system's share source: a test presets the records and the error, and
// afterwards reads which computer names were asked for.
class CFakeShareSource : public INetShareSource {
public:
    DWORD list(const std::string& computer, std::vector<NetShareRecord>& shares) override
    {
        asked.push_back(computer);
        // The records replace whatever the caller's vector held, and they are delivered even when
        // an error is preset.
        shares = records;
        return error;
    }
    std::vector<NetShareRecord> records;
    DWORD error = 0;
    std::vector<std::string> asked;
};

// Taking the getter as a member pointer lets one helper read any string property. A failed getter
// is recorded without stopping the test, since ASSERT cannot be used in a function that returns a
// value.
std::string textOf(HRESULT (INetShareInfo::*get)(BSTR*), INetShareInfo* info)
{
    CComBSTR text;
    EXPECT_EQ((info->*get)(&text), S_OK);
    return KvBstrToUtf8(text);
}

// The keys and values of a Wendiro table, in its order.
std::vector<std::pair<std::string, CComVariant>> entriesOf(IDispatch* table)
{
    std::vector<std::pair<std::string, CComVariant>> entries;
    CComQIPtr<IWendiroHashTable> hash(table);
    EXPECT_TRUE(hash);
    LONG count = 0;
    // Without a usable table the result is an empty list; callers assert the size before they
    // index it.
    if (!hash || FAILED(hash->get_Count(&count)))
        return entries;
    for (LONG i = 0; i < count; ++i) {
        CComBSTR key;
        CComVariant value;
        EXPECT_EQ(hash->KeyAt(i, &key), S_OK);
        EXPECT_EQ(hash->ItemAt(i, &value), S_OK);
        // The copied variant holds its own reference to a share object, so entries remain usable
        // after the table is released.
        entries.emplace_back(KvBstrToUtf8(key), value);
    }
    return entries;
}

class NetShares : public HelpersTest {
protected:
    // Each test gets a new fixture and thus an empty source, passed as the last argument in place
    // of the system's.
    CFakeShareSource m_source;
};

} // namespace

TEST_F(NetShares, ListingFillsAHashTableByNameInTheSystemsOrder)
{
    // Each type value combines a kind in the low bits with flags in the high ones: 0x80000000
    // alone is a folder (0) marked special, while the printer with the temporary bit must read
    // back as type 1, temporary and not special.
    m_source.records = {{"C$", 0x80000000u, "/", "default share"},
                        {"docs", kShareTypeFolder, "/srv/docs", ""},
                        {"laser", kShareTypePrinter | kShareTemporaryBit, "", ""},
                        {"IPC$", kShareTypeIpc | kShareSpecialBit, "", ""}};
    CComPtr<IDispatch> shares;
    ASSERT_EQ(GetNetSharesInfo(loader(), CComBSTR(u"fileserver"), &shares, m_source), S_OK);
    EXPECT_EQ(m_source.asked, std::vector<std::string>{"fileserver"});
    const auto entries = entriesOf(shares);
    ASSERT_EQ(entries.size(), 4u);

    struct Expect {
        ULONG type;
        bool special, temporary;
        const char* path;
    };
    // These are the values after the split: the plain type, then the two flags taken out of it.
    const Expect expected[] = {{0, true, false, "/"}, {0, false, false, "/srv/docs"}, {1, false, true, ""}, {3, true, false, ""}};
    const char* names[] = {"C$", "docs", "laser", "IPC$"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(entries[i].first, names[i]);
        ASSERT_EQ(entries[i].second.vt, VT_DISPATCH);
        CComQIPtr<INetShareInfo> info(entries[i].second.pdispVal);
        ASSERT_TRUE(info);
        EXPECT_EQ(textOf(&INetShareInfo::get_name, info), names[i]);
        EXPECT_EQ(textOf(&INetShareInfo::get_localPath, info), expected[i].path);
        // No share has type 99, so a getter that reports success without writing its output is
        // noticed.
        ULONG type = 99;
        VARIANT_BOOL special = 0, temporary = 0;
        ASSERT_EQ(info->get_type(&type), S_OK);
        ASSERT_EQ(info->get_isSpecial(&special), S_OK);
        ASSERT_EQ(info->get_isTemporary(&temporary), S_OK);
        EXPECT_EQ(type, expected[i].type);
        // A true VARIANT_BOOL is -1, so it is compared with 0 first; set directly against a bool,
        // which counts as 1, it would not match.
        EXPECT_EQ(special != 0, expected[i].special);
        EXPECT_EQ(temporary != 0, expected[i].temporary);
        ULONG users = 0;
        EXPECT_EQ(info->get_users(&users), E_NOTIMPL);
        EXPECT_EQ(info->get_maxUsers(&users), E_NOTIMPL);
        EXPECT_EQ(info->get_name(nullptr), E_POINTER);
    }
}

TEST_F(NetShares, TypeNamesAreOneTableForTheProcess)
{
    // Two shares of different types are listed so that the table can be fetched through two
    // separate objects.
    m_source.records = {{"a", 0, "/a", ""}, {"b", 1, "", ""}};
    CComPtr<IDispatch> shares;
    ASSERT_EQ(GetNetSharesInfo(loader(), CComBSTR(u""), &shares, m_source), S_OK);
    const auto list = entriesOf(shares);
    ASSERT_EQ(list.size(), 2u);
    CComQIPtr<INetShareInfo> first(list[0].second.pdispVal), second(list[1].second.pdispVal);
    CComPtr<IDispatch> types1, types2;
    ASSERT_EQ(first->get_types(&types1), S_OK);
    ASSERT_EQ(second->get_types(&types2), S_OK);
    // Comparing the raw pointers shows that both shares hand out the same object, not two tables
    // with equal contents.
    EXPECT_EQ(types1.p, types2.p);
    std::map<std::string, LONG> byName;
    for (const auto& [name, value] : entriesOf(types1)) {
        EXPECT_EQ(value.vt, VT_I4);
        byName[name] = value.lVal;
    }
    EXPECT_EQ(byName, (std::map<std::string, LONG>{{"folder", 0}, {"printer", 1}, {"device", 2}, {"ipc", 3}}));
}

TEST_F(NetShares, FailuresReturnTheSystemsErrorWithItsText)
{
    // System error 53 comes back as the HRESULT 0x80070035, and the out pointer stays null
    // although the call had a valid place to write.
    m_source.error = 53;
    CComPtr<IDispatch> shares;
    EXPECT_EQ(GetNetSharesInfo(loader(), CComBSTR(u"nowhere"), &shares, m_source), HRESULT_FROM_WIN32(53));
    EXPECT_FALSE(shares);
    CComPtr<IErrorInfo> info;
    // The error object belongs to the calling thread and is taken away by this call, so it is
    // fetched once, right after the failure. Its text varies by system and only has to be
    // non-empty.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_TRUE(info);
    CComBSTR description;
    info->GetDescription(&description);
    EXPECT_FALSE(KvBstrView(description).empty());

    // A null name is refused, whereas the empty one used in the type table test is a valid
    // request.
    EXPECT_EQ(GetNetSharesInfo(loader(), nullptr, &shares, m_source), E_POINTER);
    EXPECT_EQ(GetNetSharesInfo(loader(), CComBSTR(u""), nullptr, m_source), E_POINTER);
    // With the source's error cleared, the refusing loader is the only cause of failure left. Its
    // own E_INVALIDARG is not passed on: the listing answers E_FAIL.
    m_source.error = 0;
    CComPtr<IObjectLoader> refusing; // no hash table to be had
    ASSERT_EQ(CComCoClass<CRefusingLoader>::CreateInstance(&refusing), S_OK);
    EXPECT_EQ(GetNetSharesInfo(refusing, CComBSTR(u""), &shares, m_source), E_FAIL);
}

TEST(NetShareSource, UserSharesOfThisComputerAndRefusedNames)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "usershares";
    std::filesystem::create_directory(folder);
    ScratchFolder::writeFile(folder + "/music", "#VERSION 2\npath=/home/u/Music\ncomment=songs\nusershare_acl=S-1-1-0:R\nguest_ok=n\n");
    // Nothing in this file marks the share as special; the dollar sign that ends its name has to
    // do so.
    ScratchFolder::writeFile(folder + "/hidden$", "path=/home/u/hidden\n");
    // A file without a path line is no share and is passed over without failing the listing, so
    // three files give two shares.
    ScratchFolder::writeFile(folder + "/broken", "no path here\n");
    const std::unique_ptr<INetShareSource> source = makeSystemNetShareSource(folder);
    std::vector<NetShareRecord> shares;
    ASSERT_EQ(source->list("", shares), 0u);
    ASSERT_EQ(shares.size(), 2u);
    // The expected order is by name, hidden$ before music, although music was written first.
    EXPECT_EQ(shares[0].name, "hidden$");
    EXPECT_EQ(shares[0].type, kShareSpecialBit);
    EXPECT_EQ(shares[1].name, "music");
    EXPECT_EQ(shares[1].path, "/home/u/Music");
    EXPECT_EQ(shares[1].remark, "songs");
    EXPECT_EQ(source->list("\\\\", shares), 0u) << "a bare \\\\ names this computer";
    // The vector still held two shares from the first call, so a size of 2 shows that a listing
    // replaces the contents and does not append.
    EXPECT_EQ(shares.size(), 2u);

    // a name that is no host name never reaches the network
    for (const char* name : {"a/b", "host name", "x\x01y", "\\\\a\\b"})
        EXPECT_EQ(source->list(name, shares), 53u) << name;

    // An absent folder means that nothing is shared: the result is 0 with an empty list, not an
    // error.
    const std::unique_ptr<INetShareSource> none = makeSystemNetShareSource(scratch / "missing");
    EXPECT_EQ(none->list("", shares), 0u);
    EXPECT_TRUE(shares.empty());
}
