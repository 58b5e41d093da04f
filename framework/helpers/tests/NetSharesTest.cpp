// Network shares: the listing into a hash table from an injected source (no
// network), share records and their flag bits, the one table of type names,
// errors with their text, and Samba user shares read from a fixture folder.
#include <CNetShareInfo.h>
#include <NetShares.h>

#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

// A stand-in for the outside hash table: "Add"(key, value) in call order.
KV_DEFINE_IID(ITestHashTable, "6A1F0C52-9E0B-4C8B-9C35-2C1D8B0E7A11")
struct ITestHashTable : IDispatch {
    virtual HRESULT Add(BSTR key, VARIANT value) = 0;

protected:
    ~ITestHashTable() = default;
};

KV_BEGIN_DISPATCH_TABLE(ITestHashTable)
    KV_DISP_METHOD(21, "Add", Add)
KV_END_DISPATCH_TABLE()

namespace {

class CTestHashTable : public CComObjectRoot, public IDispatchImpl<ITestHashTable> {
public:
    BEGIN_COM_MAP(CTestHashTable)
    COM_INTERFACE_ENTRY(ITestHashTable)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    HRESULT Add(BSTR key, VARIANT value) override
    {
        keys.emplace_back(KvBstrToUtf8(key));
        values.emplace_back(value);
        return S_OK;
    }
    std::vector<std::string> keys;
    std::vector<CComVariant> values;
};

class CTestLoader : public CComObjectRoot, public IDispatchImpl<IObjectLoader> {
public:
    BEGIN_COM_MAP(CTestLoader)
    COM_INTERFACE_ENTRY(IObjectLoader)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    HRESULT CreateObject(BSTR module, BSTR object, IDispatch** out) override
    {
        *out = nullptr;
        requests.push_back(KvBstrToUtf8(module) + "|" + KvBstrToUtf8(object));
        if (refuse)
            return E_INVALIDARG;
        CComObject<CTestHashTable>* table = nullptr;
        CComObject<CTestHashTable>::CreateInstance(&table);
        tables.push_back(table);
        return table->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    std::vector<std::string> requests;
    std::vector<CComObject<CTestHashTable>*> tables; // owned by whoever asked (shares hold this loader)
    bool refuse = false;
};

class CFakeShareSource : public INetShareSource {
public:
    DWORD list(const std::string& computer, std::vector<NetShareRecord>& shares) override
    {
        asked.push_back(computer);
        shares = records;
        return error;
    }
    std::vector<NetShareRecord> records;
    DWORD error = 0;
    std::vector<std::string> asked;
};

std::string textOf(HRESULT (INetShareInfo::*get)(BSTR*), INetShareInfo* info)
{
    CComBSTR text;
    EXPECT_EQ((info->*get)(&text), S_OK);
    return KvBstrToUtf8(text);
}

class NetShares : public ::testing::Test {
protected:
    void SetUp() override
    {
        CComObject<CTestLoader>::CreateInstance(&m_rawLoader);
        m_loader = m_rawLoader;
    }
    CComObject<CTestLoader>* m_rawLoader = nullptr;
    CComPtr<CComObject<CTestLoader>> m_loader;
    CFakeShareSource m_source;
};

} // namespace

TEST_F(NetShares, ListingFillsAHashTableByNameInTheSystemsOrder)
{
    m_source.records = {{"C$", 0x80000000u, "/", "default share"},
                        {"docs", kShareTypeFolder, "/srv/docs", ""},
                        {"laser", kShareTypePrinter | kShareTemporaryBit, "", ""},
                        {"IPC$", kShareTypeIpc | kShareSpecialBit, "", ""}};
    CComPtr<IDispatch> shares;
    ASSERT_EQ(GetNetSharesInfo(m_rawLoader, CComBSTR(u"fileserver"), &shares, m_source), S_OK);
    EXPECT_EQ(m_source.asked, std::vector<std::string>{"fileserver"});
    ASSERT_EQ(m_rawLoader->requests, std::vector<std::string>{"Wendiro|Omnivell.HashTable"});
    CTestHashTable& table = *m_rawLoader->tables.at(0);
    EXPECT_EQ(table.keys, (std::vector<std::string>{"C$", "docs", "laser", "IPC$"}));

    struct Expect {
        ULONG type;
        bool special, temporary;
        const char* path;
    };
    const Expect expected[] = {{0, true, false, "/"}, {0, false, false, "/srv/docs"}, {1, false, true, ""}, {3, true, false, ""}};
    for (std::size_t i = 0; i < table.values.size(); ++i) {
        SCOPED_TRACE(table.keys[i]);
        ASSERT_EQ(table.values[i].vt, VT_DISPATCH);
        CComQIPtr<INetShareInfo> info(table.values[i].pdispVal);
        ASSERT_TRUE(info);
        EXPECT_EQ(textOf(&INetShareInfo::get_name, info), table.keys[i]);
        EXPECT_EQ(textOf(&INetShareInfo::get_localPath, info), expected[i].path);
        ULONG type = 99;
        VARIANT_BOOL special = 0, temporary = 0;
        ASSERT_EQ(info->get_type(&type), S_OK);
        ASSERT_EQ(info->get_isSpecial(&special), S_OK);
        ASSERT_EQ(info->get_isTemporary(&temporary), S_OK);
        EXPECT_EQ(type, expected[i].type);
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
    m_source.records = {{"a", 0, "/a", ""}, {"b", 1, "", ""}};
    CComPtr<IDispatch> shares;
    ASSERT_EQ(GetNetSharesInfo(m_rawLoader, CComBSTR(u""), &shares, m_source), S_OK);
    CTestHashTable& list = *m_rawLoader->tables.at(0);
    CComQIPtr<INetShareInfo> first(list.values.at(0).pdispVal), second(list.values.at(1).pdispVal);
    CComPtr<IDispatch> types1, types2;
    ASSERT_EQ(first->get_types(&types1), S_OK);
    ASSERT_EQ(second->get_types(&types2), S_OK);
    EXPECT_EQ(types1.p, types2.p);
    CComQIPtr<ITestHashTable> typed(types1);
    ASSERT_TRUE(typed);
    auto* names = static_cast<CComObject<CTestHashTable>*>(typed.p);
    std::map<std::string, LONG> byName;
    for (std::size_t i = 0; i < names->keys.size(); ++i) {
        EXPECT_EQ(names->values[i].vt, VT_I4);
        byName[names->keys[i]] = names->values[i].lVal;
    }
    EXPECT_EQ(byName, (std::map<std::string, LONG>{{"folder", 0}, {"printer", 1}, {"device", 2}, {"ipc", 3}}));
}

TEST_F(NetShares, FailuresReturnTheSystemsErrorWithItsText)
{
    m_source.error = 53;
    CComPtr<IDispatch> shares;
    EXPECT_EQ(GetNetSharesInfo(m_rawLoader, CComBSTR(u"nowhere"), &shares, m_source), HRESULT_FROM_WIN32(53));
    EXPECT_FALSE(shares);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_TRUE(info);
    CComBSTR description;
    info->GetDescription(&description);
    EXPECT_FALSE(KvBstrView(description).empty());

    EXPECT_EQ(GetNetSharesInfo(m_rawLoader, nullptr, &shares, m_source), E_POINTER);
    EXPECT_EQ(GetNetSharesInfo(m_rawLoader, CComBSTR(u""), nullptr, m_source), E_POINTER);
    m_source.error = 0;
    m_rawLoader->refuse = true; // no hash table to be had
    EXPECT_EQ(GetNetSharesInfo(m_rawLoader, CComBSTR(u""), &shares, m_source), E_FAIL);
}

TEST(NetShareSource, UserSharesOfThisComputerAndRefusedNames)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "usershares";
    std::filesystem::create_directory(folder);
    ScratchFolder::writeFile(folder + "/music", "#VERSION 2\npath=/home/u/Music\ncomment=songs\nusershare_acl=S-1-1-0:R\nguest_ok=n\n");
    ScratchFolder::writeFile(folder + "/hidden$", "path=/home/u/hidden\n");
    ScratchFolder::writeFile(folder + "/broken", "no path here\n");
    const std::unique_ptr<INetShareSource> source = makeSystemNetShareSource(folder);
    std::vector<NetShareRecord> shares;
    ASSERT_EQ(source->list("", shares), 0u);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].name, "hidden$");
    EXPECT_EQ(shares[0].type, kShareSpecialBit);
    EXPECT_EQ(shares[1].name, "music");
    EXPECT_EQ(shares[1].path, "/home/u/Music");
    EXPECT_EQ(shares[1].remark, "songs");
    EXPECT_EQ(source->list("\\\\", shares), 0u) << "a bare \\\\ names this computer";
    EXPECT_EQ(shares.size(), 2u);

    // a name that is no host name never reaches the network
    for (const char* name : {"a/b", "host name", "x\x01y", "\\\\a\\b"})
        EXPECT_EQ(source->list(name, shares), 53u) << name;

    const std::unique_ptr<INetShareSource> none = makeSystemNetShareSource(scratch / "missing");
    EXPECT_EQ(none->list("", shares), 0u);
    EXPECT_TRUE(shares.empty());
}
