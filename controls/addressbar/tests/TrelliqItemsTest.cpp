// The item-id list toolkit (holder, arithmetic, byte strings from outside) and
// the menu items: properties ignoring case, the out VARIANT, insert positions,
// look-up by path, removal, clones, and commands reaching their parent.
#include "CCommandPIDL.h"
#include "CItemCollection.h"
#include "TrelliqItems.h"
#include "TrelliqPidl.h"
#include "TrelliqModelFixture.h"

namespace {

// A failed creation is recorded by EXPECT_EQ but does not stop the test, so the caller would then
// get a null item. The icon is left out through std::nullopt.
CComPtr<IItemCollection> makeItem(const char16_t* name, const std::u16string& caption = u"")
{
    CComPtr<IItemCollection> item;
    EXPECT_EQ(trelliqMakeItem(name, caption, std::nullopt, &item), S_OK);
    return item;
}

std::u16string nameOf(IItemData* item)
{
    // GetName hands over a string that the CComBSTR frees on return, so the result is a copy of
    // its characters.
    CComBSTR name;
    item->GetName(&name);
    return std::u16string(name.view());
}

// The names come back in the collection's own order, so comparing the vectors checks order and
// content at once. If GetCount failed, count would stay 0 and the result would be empty.
std::vector<std::u16string> childNames(IItemCollection* collection)
{
    std::vector<std::u16string> names;
    LONG count = 0;
    collection->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IItemCollection> child;
        collection->GetItem(i, &child);
        names.push_back(nameOf(child));
    }
    return names;
}

// A parent that records what its commands asked for.
class CRecordingParent : public CComObjectRoot, public IInvokeParent {
public:
    BEGIN_COM_MAP(CRecordingParent)
        COM_INTERFACE_ENTRY(IInvokeParent)
    END_COM_MAP()
    std::vector<LONG> m_invoked;
    // The index is recorded before the answer is chosen, so a refused command shows up in
    // m_invoked too. Index 3 answers E_ABORT, which lets a test tell the parent's answer from a
    // plain S_OK.
    HRESULT InvokeItem(LONG index) noexcept override
    {
        m_invoked.push_back(index);
        return index == 3 ? E_ABORT : S_OK;
    }
};

} // namespace

TEST(TrelliqPidlTest, HolderCopiesCombinesAndTurnsIntoBytes)
{
    // SHGetSpecialFolderLocation gives a list that the caller has to free; wrapping it in CPidl
    // inside the lambda hands that duty to the holder.
    const CPidl computer = [] {
        LPITEMIDLIST list = nullptr;
        SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &list);
        return CPidl(list);
    }();
    const CPidl drive(KvMakeVolumeItem("/"));
    // Two zero bytes are a list with a terminator and no items. It is cloned because the holder
    // frees what it holds, and a string literal must not be freed.
    const CPidl empty(ILClone(reinterpret_cast<PCUIDLIST_RELATIVE>("\0\0")));
    // empty + drive: the drive's list; Computer + null: a copy of Computer
    EXPECT_EQ(trelliqTestBytes(CTrelliqPidl(empty.get(), drive.get()).get()), trelliqTestBytes(drive.get()));
    const CTrelliqPidl copy(computer.get(), nullptr);
    EXPECT_EQ(trelliqTestBytes(copy.get()), trelliqTestBytes(computer.get()));
    // Equal bytes at different addresses prove a real copy. With a shared pointer both holders
    // would free the same list.
    EXPECT_NE(copy.get(), computer.get());
    EXPECT_FALSE(CTrelliqPidl(nullptr, nullptr));
    // count and size of one item
    EXPECT_EQ(trelliqPidlCount(drive.get()), 1u);
    WORD cb = 0;
    // An item starts with its size as a WORD, which counts itself. The whole list is that item
    // plus the two terminator bytes, hence cb + 2 below.
    std::memcpy(&cb, drive.get(), 2);
    EXPECT_EQ(trelliqPidlSize(drive.get()), cb + 2u);
    EXPECT_EQ(trelliqPidlCount(nullptr), 0u);
    EXPECT_EQ(trelliqPidlCount(empty.get()), 0u);
    // The last item of an empty list is its terminator, so the pointer passed in comes back and
    // not null.
    EXPECT_EQ(trelliqPidlLast(empty.get()), empty.get());
    // assigning the own list changes nothing; copies are deep
    CTrelliqPidl holder(drive.get());
    // The raw pointer is kept so that the self-assignment can be checked by address. If assign
    // freed the old list before copying the new one, it would read freed memory here.
    LPITEMIDLIST own = holder.get();
    holder.assign(own);
    EXPECT_EQ(holder.get(), own);
    CTrelliqPidl other = holder;
    EXPECT_NE(other.get(), holder.get());
    EXPECT_EQ(trelliqTestBytes(other.get()), trelliqTestBytes(holder.get()));
    other = CTrelliqPidl();
    EXPECT_FALSE(other);
    holder.assign(nullptr);
    EXPECT_FALSE(holder);
    // byte strings: an empty holder gives null
    EXPECT_EQ(CTrelliqPidl().toBytes(), nullptr);
    CComBSTR bytes;
    // Attach takes over the string that toBytes allocated, so it is freed when bytes goes out of
    // scope.
    bytes.Attach(copy.toBytes());
    EXPECT_EQ(trelliqTestBytes(bytes), trelliqTestBytes(computer.get()));
    // detach gives the list up, attach takes one
    CTrelliqPidl taker;
    // The temporary holder dies at the end of this statement. Without detach it would free the
    // list that taker now owns.
    taker.attach(CTrelliqPidl(drive.get()).detach());
    EXPECT_EQ(trelliqTestBytes(taker.get()), trelliqTestBytes(drive.get()));
    // cutting after an item keeps the items up to it
    const CPidl cutExpected(ILCombine(computer.get(), drive.get()));
    // The path has three items: Computer, the drive and "tmp". ILGetNext of its start points at
    // the second one, so cutting after it keeps Computer and the drive and drops "tmp".
    const CPidl path(ILCombine(cutExpected.get(), CPidl(KvMakeFileSystemItem("tmp")).get()));
    EXPECT_EQ(trelliqTestBytes(trelliqPidlCutAfter(path.get(), ILGetNext(path.get())).get()),
              trelliqTestBytes(cutExpected.get()));
}

// Each case turns a byte string into a list and checks the code returned and whether the holder
// ends up filled. A string with no data gives E_FAIL, a malformed one E_INVALIDARG.
TEST(TrelliqPidlTest, BytesFromOutsideAreCheckedBeforeUse)
{
    const CPidl good = trelliqTestPidlOf("/tmp/x");
    const std::string valid = trelliqTestBytes(good.get());
    std::string slashed = valid;
    // The last two bytes are the terminator, so size - 3 is the final byte of the last item, here
    // the "x".
    slashed[slashed.size() - 3] = '/'; // "/tmp/x" with "/" for its last name
    struct Case {
        const char* what;
        std::string bytes;
        bool isNull;
        HRESULT want;
    };
    const Case cases[] = {
        {"null", {}, true, E_FAIL},
        {"empty string", {}, false, E_FAIL},
        {"a whole list", valid, false, S_OK},
        {"trailing bytes ignored", valid + "junk", false, S_OK},
        {"the desktop", std::string(2, '\0'), false, S_OK},
        {"no terminator", valid.substr(0, valid.size() - 2), false, E_INVALIDARG},
        {"cut inside an item", valid.substr(0, 5), false, E_INVALIDARG},
        {"one byte", std::string(1, '\0'), false, E_INVALIDARG},
        {"an item larger than the string", std::string("\xF0\x00\x31" "ab\x00\x00", 7), false, E_INVALIDARG},
        {"an item of size 1", std::string("\x01\x00\x00\x00", 4), false, E_INVALIDARG},
        {"a name with a slash", slashed, false, E_INVALIDARG},
        {"a lone file-system item (not our shape)", std::string("\x04\x00\x31" "a\x00\x00", 6), false, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComBSTR bytes;
        // The null case leaves the BSTR null, while the empty one allocates a string of length 0;
        // both must fail alike. The byte length is passed explicitly because the data contains
        // zero bytes.
        if (!c.isNull)
            bytes.Attach(SysAllocStringByteLen(c.bytes.data(), UINT(c.bytes.size())));
        // The holder starts out filled with a good list. A rejected string must therefore empty
        // it, or the check of bool(list) below would see the old list.
        CTrelliqPidl list(good.get());
        EXPECT_EQ(trelliqPidlFromBytes(bytes, &list), c.want);
        EXPECT_EQ(bool(list), c.want == S_OK);
    }
    EXPECT_EQ(trelliqPidlFromBytes(nullptr, nullptr), E_POINTER);
}

TEST(TrelliqItemCollectionTest, PropertiesIgnoreCaseAndTheOutValueIsSetUpFirst)
{
    CComPtr<IItemCollection> item = makeItem(u"x", u"Caption text");
    CComVariant value;
    CComBSTR upper(u"CAPTION");
    ASSERT_EQ(item->GetProperty(upper, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(KvBstrView(value.bstrVal), u"Caption text");
    // every new item has "type" 1
    CComVariant type;
    CComBSTR typeKey(u"Type");
    ASSERT_EQ(item->GetProperty(typeKey, &type), S_OK);
    EXPECT_EQ(type.vt, VT_I4);
    EXPECT_EQ(type.lVal, 1);
    // the caller's VARIANT holds garbage: it is not cleared as if it held a string
    VARIANT garbage;
    // The fill makes bstrVal a wild pointer while vt claims a string. A GetProperty that called
    // VariantClear on entry would try to free that address.
    std::memset(&garbage, 0x5A, sizeof(garbage));
    garbage.vt = VT_BSTR;
    EXPECT_EQ(item->GetProperty(upper, &garbage), S_OK);
    EXPECT_EQ(KvBstrView(garbage.bstrVal), u"Caption text");
    VariantClear(&garbage);
    std::memset(&garbage, 0x5A, sizeof(garbage));
    garbage.vt = VT_UNKNOWN;
    CComBSTR missing(u"nothing");
    // A failed look-up has to set the VARIANT up as well: it comes back as VT_EMPTY, so a caller
    // may clear it without releasing the garbage pointer.
    EXPECT_EQ(item->GetProperty(missing, &garbage), E_INVALIDARG);
    EXPECT_EQ(garbage.vt, VT_EMPTY);
    EXPECT_EQ(item->GetProperty(upper, nullptr), E_INVALIDARG);
    // a later write under another case replaces the value
    CComBSTR mixed(u"cApTiOn");
    EXPECT_EQ(item->SetProperty(mixed, CComVariant(u"second")), S_OK);
    CComVariant again;
    CComBSTR lower(u"caption");
    item->GetProperty(lower, &again);
    EXPECT_EQ(KvBstrView(again.bstrVal), u"second");
    EXPECT_EQ(item->SetProperty(nullptr, CComVariant(1)), E_INVALIDARG);
    // the quiet option, names
    BOOL quiet = FALSE;
    EXPECT_EQ(item->GetQuiet(&quiet), S_OK);
    EXPECT_TRUE(quiet);
    // Any non-zero value is stored as TRUE: 7 goes in and 1 comes out, so comparing with TRUE
    // works.
    item->SetQuiet(7);
    item->GetQuiet(&quiet);
    EXPECT_EQ(quiet, TRUE);
    EXPECT_EQ(item->GetQuiet(nullptr), E_INVALIDARG);
    EXPECT_EQ(nameOf(item), u"x");
    EXPECT_EQ(item->GetName(nullptr), E_INVALIDARG);
}

TEST(TrelliqItemCollectionTest, InsertPlacesItemsByNameOrPosition)
{
    struct Case {
        const char* what;
        const char16_t* before;
        LONG position;
        std::vector<std::u16string> want;
    };
    // A name that matches wins over the position: "B" with -1 lands in front of "b" instead of at
    // the end. The position counts when the name is null, empty or unknown.
    const Case cases[] = {
        {"past the end appends", nullptr, 5, {u"a", u"b", u"new"}},
        {"-1 appends", nullptr, -1, {u"a", u"b", u"new"}},
        {"0 puts it first", nullptr, 0, {u"new", u"a", u"b"}},
        {"1 puts it between", nullptr, 1, {u"a", u"new", u"b"}},
        {"in front of a named child, any case", u"B", -1, {u"a", u"new", u"b"}},
        {"an unknown name falls back to the position", u"zzz", 0, {u"new", u"a", u"b"}},
        {"an empty name falls back to the position", u"", 2, {u"a", u"b", u"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IItemCollection> list = makeItem(u"list");
        list->InsertItem(nullptr, -1, makeItem(u"a"));
        list->InsertItem(nullptr, -1, makeItem(u"b"));
        CComBSTR before(c.before);
        // A null name is passed as a real null BSTR, which keeps "no name given" apart from the
        // case with an empty name.
        EXPECT_EQ(list->InsertItem(c.before ? BSTR(before) : nullptr, c.position, makeItem(u"new")), S_OK);
        EXPECT_EQ(childNames(list), c.want);
    }
    CComPtr<IItemCollection> list = makeItem(u"list");
    EXPECT_EQ(list->InsertItem(nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(TrelliqItemCollectionTest, LookUpRemoveAndClone)
{
    CComPtr<IItemCollection> root = makeItem(u"root");
    CComPtr<IItemCollection> a = makeItem(u"a", u"A");
    // a child whose own name is the whole path "a/b"
    a->InsertItem(nullptr, -1, makeItem(u"a/b", u"deep"));
    root->InsertItem(nullptr, -1, a);
    // This child has an empty name, so the look-up of "" below would find it if empty paths were
    // compared like others. It must fail instead.
    root->InsertItem(nullptr, -1, makeItem(u"", u"nameless"));
    root->InsertItem(nullptr, -1, makeItem(u"second"));

    struct Case {
        const char16_t* path;
        HRESULT want;
        const char16_t* found;
    };
    // "a/b" is reached by going into "a" and finding the child that carries the whole path as its
    // name. "a/c" gets as far as "a" and fails there; "ab" merely begins like "a" and must not
    // match it.
    const Case cases[] = {
        {u"a", S_OK, u"a"},
        {u"A", S_OK, u"a"},
        {u"a/b", S_OK, u"a/b"},
        {u"a/c", E_INVALIDARG, nullptr},
        {u"ab", E_INVALIDARG, nullptr},
        {u"second", S_OK, u"second"},
        {u"", E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.path).toStdString());
        CComBSTR path(c.path);
        CComPtr<IItemCollection> found;
        EXPECT_EQ(root->FindItem(path, &found), c.want);
        if (c.found) {
            ASSERT_TRUE(found);
            EXPECT_EQ(nameOf(found), c.found);
        }
    }
    CComPtr<IItemCollection> none;
    EXPECT_EQ(root->FindItem(nullptr, &none), E_POINTER);
    // The root has three children, so 0 to 2 are valid and 3 is the first index past the end.
    EXPECT_EQ(root->GetItem(3, &none), E_INVALIDARG);
    EXPECT_EQ(root->GetItem(-1, &none), E_INVALIDARG);
    EXPECT_EQ(root->GetCount(nullptr), E_INVALIDARG);

    // a clone is deep: changing it leaves the original alone
    CComPtr<IItemCollection> clone;
    ASSERT_EQ(root->Clone(&clone), S_OK);
    EXPECT_EQ(childNames(clone), childNames(root));
    CComBSTR second(u"SECOND");
    EXPECT_EQ(clone->RemoveItem(second), S_OK);
    // The first call removed "second" although the case differs, so repeating it finds nothing.
    EXPECT_EQ(clone->RemoveItem(second), E_INVALIDARG);
    EXPECT_EQ(childNames(root).size(), 3u);
    CComPtr<IItemCollection> clonedA;
    clone->GetItem(0, &clonedA);
    // Different addresses show that children are cloned too and not shared between the two trees.
    EXPECT_NE(clonedA.p, a.p);
    CComVariant caption;
    CComBSTR captionKey(u"caption");
    clonedA->GetProperty(captionKey, &caption);
    EXPECT_EQ(KvBstrView(caption.bstrVal), u"A");
    // what the original lacks is looked up in its most recent clone
    clone->InsertItem(nullptr, -1, makeItem(u"only-in-clone"));
    CComBSTR onlyInClone(u"only-in-clone");
    CComPtr<IItemCollection> found;
    // This fallback affects the look-up and not the child list: after the removal below, root
    // lists two children and "only-in-clone" is not among them.
    EXPECT_EQ(root->FindItem(onlyInClone, &found), S_OK);
    // removing from the original
    CComBSTR nameA(u"a");
    EXPECT_EQ(root->RemoveItem(nameA), S_OK);
    EXPECT_EQ(childNames(root), (std::vector<std::u16string>{u"", u"second"}));
    EXPECT_EQ(root->RemoveItem(nullptr), E_INVALIDARG);
}

TEST(TrelliqItemCollectionTest, CommandsReachTheirParentAndTheReaderSeesEveryProperty)
{
    // CreateInstance returns an object without a reference; parentHolder takes the first one. The
    // raw pointer stays valid for reading m_invoked while that holder lives.
    CComObject<CRecordingParent>* parent = nullptr;
    ASSERT_EQ(CComObject<CRecordingParent>::CreateInstance(&parent), S_OK);
    CComPtr<IInvokeParent> parentHolder(static_cast<IInvokeParent*>(parent));
    CComPtr<IItemCollection> menu = makeItem(u"menu");
    for (LONG i = 0; i < 4; ++i) {
        CComPtr<IItemCollection> item;
        // All four items are named "0", so nothing here depends on unique names; a command finds
        // its target by the index it was made with. Icon ids run from 120000 to 120003.
        ASSERT_EQ(trelliqMakeItem(u"0", u"item " + std::u16string(1, char16_t(u'0' + i)), 120000u + UINT(i), &item),
                  S_OK);
        CComPtr<INobraCommand> command;
        ASSERT_EQ(trelliqMakeCommand(parentHolder, i, &command), S_OK);
        trelliqSetUnknownProperty(item, u"command", command);
        if (i == 1)
            trelliqSetLongProperty(item, u"style", kTrelliqStyleOnPath);
        if (i == 2) {
            // no caption to show
            CComBSTR key(u"caption");
            item->SetProperty(key, CComVariant());
        }
        menu->InsertItem(nullptr, -1, item);
    }
    const std::vector<CTrelliqMenuItem> items = trelliqReadMenu(menu);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].caption, u"item 0");
    EXPECT_EQ(items[2].caption, u"(Unknown item)");
    EXPECT_EQ(items[1].style, kTrelliqStyleOnPath);
    EXPECT_EQ(items[0].style, 0);
    EXPECT_EQ(items[3].iconId, std::optional<UINT>(120003u));
    EXPECT_EQ(trelliqRunCommand(items[1]), S_OK);
    EXPECT_EQ(trelliqRunCommand(items[3]), E_ABORT); // the parent's answer comes back
    // Exactly the two commands that were run are recorded, so making commands and reading the menu
    // invoke nothing.
    EXPECT_EQ(parent->m_invoked, (std::vector<LONG>{1, 3}));
    EXPECT_EQ(trelliqRunCommand(CTrelliqMenuItem{}), E_FAIL);
    INobraCommand* none = nullptr;
    EXPECT_EQ(trelliqMakeCommand(parentHolder, 0, nullptr), E_POINTER);
    EXPECT_EQ(trelliqMakeItem(u"x", u"", std::nullopt, nullptr), E_INVALIDARG);
    (void)none;
}
