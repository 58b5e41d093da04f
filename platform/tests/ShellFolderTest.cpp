// The desktop and the folders below it: enumeration, order, parsing, binding,
// names, attributes, renaming and the class ids, over a fixture mount table.
#include "ShellTestSupport.h"

#include <MessageBoxService.h>
#include <TextConv.h>
#include <com/ComPtr.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>
#include <shell/SystemImageList.h>
#include <shell/StrRet.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// GoogleTest builds a fresh fixture object for each test, so the folders and files one test
// creates are not seen by the next.
class ShellFolderTest : public ::testing::Test {
protected:
    void SetUp() override { kvEnsureShellTestApplication(); }

    // Turns the path into an absolute item-id list first and then binds that list, so the path
    // must exist. The checks are EXPECT and not ASSERT because ASSERT returns without a value and
    // cannot be used in a function that returns one.
    CComPtr<IShellFolder> folderOf(const std::string& path)
    {
        LPITEMIDLIST raw = nullptr;
        EXPECT_EQ(KvPidlFromPath(path, &raw), S_OK);
        CPidl pidl(raw);
        CComPtr<IShellFolder> folder;
        EXPECT_EQ(KvBindFolder(pidl.get(), &folder), S_OK);
        return folder;
    }

    // Returns the in-folder parsing names in the order the enumerator gives them. Callers either
    // compare that order as it stands or sort the result themselves.
    static std::vector<std::string> namesOf(IShellFolder* folder, SHCONTF flags)
    {
        CComPtr<IEnumIDList> items;
        EXPECT_EQ(folder->EnumObjects(0, flags, &items), S_OK);
        std::vector<std::string> names;
        PITEMID_CHILD item = nullptr;
        ULONG fetched = 0;
        // Items are fetched one at a time, and the first result other than S_OK ends the loop. If
        // EnumObjects gave no enumerator, the test on items avoids a null call and the names stay
        // empty.
        while (items && items->Next(1, &item, &fetched) == S_OK) {
            // Each fetched item belongs to the caller, so it is wrapped before anything else
            // happens. It has to outlive the conversion below, because a STRRET may hold an offset
            // into the item instead of a string of its own.
            CPidl owned(item);
            STRRET name{};
            EXPECT_EQ(folder->GetDisplayNameOf(item, SHGDN_INFOLDER | SHGDN_FORPARSING, &name), S_OK);
            names.push_back(*KvTextOfStrRet(&name, item));
        }
        return names;
    }

    // m_volumes is constructed from m_scratch, so m_scratch has to be declared first. Members are
    // built in declaration order and destroyed in reverse, which keeps the folder alive as long as
    // the mount table that uses it.
    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
};

TEST_F(ShellFolderTest, DesktopAndComputer)
{
    CComPtr<IShellFolder> desktop;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    const auto top = namesOf(desktop, SHCONTF_FOLDERS);
    // The size is asserted because top[0] is read next. Computer has to come first, which is the
    // same order CompareIDsOrder checks for virtual items.
    ASSERT_EQ(top.size(), 4u);
    // The parsing name of a virtual folder is "::" followed by its class id. ParseDisplayName
    // below feeds the same text back in.
    EXPECT_EQ(top[0], "::" + KvGuidToString(CLSID_MyComputer));

    // Computer lists exactly the listed volumes of the mount table
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &raw), S_OK);
    // The wrapper takes over the list, so raw can be reused for the next call without losing or
    // double-freeing it.
    CPidl computerPidl(raw);
    CComPtr<IShellFolder> computer;
    ASSERT_EQ(desktop->BindToObject(computerPidl.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&computer)),
              S_OK);
    std::vector<std::string> expected;
    // The expected names come from the same mount table the folder reads, and they are compared
    // unsorted, so the order of the table matters as well.
    for (const CVolumeInfo& v : CVolumeTable::defaultTable()->listVolumes())
        expected.push_back(v.mountPoint);
    EXPECT_EQ(namesOf(computer, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), expected);
    // Without this count, an empty table and an empty folder would compare equal above and the
    // check would prove nothing.
    EXPECT_EQ(expected.size(), 3u);

    // the virtual folders other than Computer are empty
    for (int csidl : {CSIDL_NETWORK, CSIDL_CONTROLS, CSIDL_PRINTERS}) {
        ASSERT_EQ(SHGetSpecialFolderLocation(0, csidl, &raw), S_OK);
        CPidl pidl(raw);
        CComPtr<IShellFolder> empty;
        ASSERT_EQ(KvBindFolder(pidl.get(), &empty), S_OK);
        // Hidden items are asked for too, so an item that is merely hidden would still make this
        // fail.
        EXPECT_TRUE(namesOf(empty, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN).empty());
    }

    CLSID clsid{};
    CComQIPtr<IPersist> persist(desktop);
    ASSERT_TRUE(persist);
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ShellDesktop);
    CComQIPtr<IPersist> fsPersist(folderOf(m_scratch.path()).p);
    EXPECT_EQ(fsPersist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ShellFSFolder);
    CComQIPtr<IPersistFolder2> current(computer);
    // The folder has to remember the absolute list it was bound with and hand out a copy that the
    // caller frees. A relative list or another folder's list would differ in its bytes.
    PIDLIST_ABSOLUTE back = nullptr;
    ASSERT_EQ(current->GetCurFolder(&back), S_OK);
    EXPECT_TRUE(ILIsEqual(back, computerPidl.get()));
    ILFree(back);
}

TEST_F(ShellFolderTest, EnumerationAndHiddenNames)
{
    ::mkdir((m_scratch / "sub").c_str(), 0755);
    ::mkdir((m_scratch / ".hiddenDir").c_str(), 0755);
    ScratchFolder::writeFile(m_scratch / "file", "x");
    ScratchFolder::writeFile(m_scratch / ".hidden", "x");
    ::symlink("sub", (m_scratch / "linkToSub").c_str());
    // Directory order depends on the file system, so the names are sorted before comparing. The
    // sort is byte-wise, which puts names with a leading dot before the letters.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    CComPtr<IShellFolder> folder = folderOf(m_scratch.path());
    using V = std::vector<std::string>;
    // The link is listed as a folder because its target "sub" is one. "data" and "stick" are not
    // made by this test; they come with the fixture volumes inside the scratch folder.
    EXPECT_EQ(sorted(namesOf(folder, SHCONTF_FOLDERS)), (V{"data", "linkToSub", "stick", "sub"}));
    // ".hidden" is a file too, but without SHCONTF_INCLUDEHIDDEN a name with a leading dot is left
    // out.
    EXPECT_EQ(sorted(namesOf(folder, SHCONTF_NONFOLDERS)), (V{"file"}));
    EXPECT_EQ(sorted(namesOf(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)),
              (V{".hidden", ".hiddenDir", "data", "file", "linkToSub", "stick", "sub"}));
}

TEST_F(ShellFolderTest, CompareIDsOrder)
{
    const std::string base = m_scratch / "order";
    ::mkdir(base.c_str(), 0755);
    for (const char* dir : {"Zeta", "alpha"})
        ::mkdir((base + "/" + dir).c_str(), 0755);
    // The names are picked so that a plain byte sort would fail. It would put "file10" before
    // "file9" and "Zeta" before "alpha", while the expected order has 9 before 10 and ignores
    // case. "File9" and "file9" tie under those rules, so the byte 0x46 of 'F' decides against
    // 0x66 of 'f'.
    for (const char* file : {"file10", "file9", "File9", "b", "B", "a"})
        ScratchFolder::writeFile(base + "/" + file, "x");
    CComPtr<IShellFolder> folder = folderOf(base);
    std::vector<CPidl> items;
    // The items are made from bare names, which do not say whether they are folders. The folder
    // has to learn that from the disk, which is why the entries were created above.
    for (const char* name : {"file10", "Zeta", "b", "file9", "B", "a", "alpha", "File9"})
        items.emplace_back(KvMakeFileSystemItem(name));
    std::sort(items.begin(), items.end(), [&](const CPidl& x, const CPidl& y) {
        // CompareIDs returns its result in the low 16 bits of the HRESULT. The cast to short
        // brings the sign back, so 0xFFFF becomes -1; without it no result would be below zero and
        // the sort would see no order at all.
        return short(HRESULT_CODE(folder->CompareIDs(0, x.get(), y.get()))) < 0;
    });
    std::vector<std::string> order;
    for (const CPidl& item : items)
        order.emplace_back(KvReadItem(item.get())->payload);
    // folders first; names numeric and case-insensitive; equal names broken byte-wise (upper case first)
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Zeta", "a", "B", "b", "File9", "file9", "file10"}));
    CPidl same(KvMakeFileSystemItem("b"));
    // After the sort, index 4 is "b", behind "alpha", "Zeta", "a" and "B". A code of zero means
    // equal, which "b" and "B" are not, although they differ only in case.
    EXPECT_EQ(folder->CompareIDs(0, items[4].get(), same.get()), S_OK);

    // virtual items before volumes, Computer first
    CComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(&desktop);
    CPidl computer(KvMakeVirtualFolderItem(CLSID_MyComputer)), network(KvMakeVirtualFolderItem(CLSID_NetworkPlaces));
    EXPECT_LT(short(HRESULT_CODE(desktop->CompareIDs(0, computer.get(), network.get()))), 0);
    CPidl volume(KvMakeVolumeItem("/"));
    EXPECT_LT(short(HRESULT_CODE(desktop->CompareIDs(0, network.get(), volume.get()))), 0);
}

TEST_F(ShellFolderTest, ParseDisplayName)
{
    ::mkdir((m_scratch / "a").c_str(), 0755);
    ::mkdir((m_scratch / "a/b").c_str(), 0755);
    // a folder whose name looks like a volume's display name is still just a name
    ::mkdir((m_scratch / "Data (x)").c_str(), 0755);
    CComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(&desktop);
    // Hands the text over as UTF-16, as the interface requires. The last argument is null because
    // no attributes are asked for.
    auto parse = [](IShellFolder* folder, const std::string& text, LPITEMIDLIST* out) {
        const std::u16string wide = utf8ToUtf16(text);
        ULONG eaten = 0;
        return folder->ParseDisplayName(0, nullptr, wide.c_str(), &eaten, out, nullptr);
    };
    LPITEMIDLIST raw = nullptr;
    // Going from path to list and back to path has to give the same text.
    ASSERT_EQ(parse(desktop, m_scratch / "a/b", &raw), S_OK);
    CPidl fromDesktop(raw);
    EXPECT_EQ(KvPathFromPidl(fromDesktop.get()), m_scratch / "a/b");
    ASSERT_EQ(parse(desktop, "::" + KvGuidToString(CLSID_MyComputer), &raw), S_OK);
    CPidl computer(raw);
    EXPECT_EQ(KvILCount(computer.get()), 1u);
    // This is the text DisplayNames expects as the volume's normal name. After a refusal raw is
    // not wrapped, so a list already owned by an earlier CPidl is not freed twice.
    EXPECT_NE(parse(desktop, "Data (" + m_volumes.data() + ")", &raw), S_OK) << "display names are no paths";
    EXPECT_NE(parse(desktop, m_scratch / "a/missing", &raw), S_OK);

    CComPtr<IShellFolder> folder = folderOf(m_scratch.path());
    ASSERT_EQ(parse(folder, "a/b", &raw), S_OK);
    CPidl relative(raw);
    // Parsed from the folder itself, the list holds just "a" and "b", without the Computer and
    // volume items of an absolute list.
    EXPECT_EQ(KvILCount(relative.get()), 2u);
    // A parent step and an absolute path both point away from the folder, so neither can be
    // written as a list relative to it.
    EXPECT_NE(parse(folder, "../outside", &raw), S_OK);
    EXPECT_NE(parse(folder, "/absolute", &raw), S_OK);

    // binding a file as a folder fails; a folder binds
    ScratchFolder::writeFile(m_scratch / "file", "x");
    // Parsing accepts a file, since a file has an item as well. It is the binding below that needs
    // a folder.
    ASSERT_EQ(parse(folder, "file", &raw), S_OK);
    CPidl file(raw);
    CComPtr<IShellFolder> notAFolder;
    EXPECT_NE(folder->BindToObject(file.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&notAFolder)), S_OK);
    CComPtr<IShellFolder> b;
    // The list has two items, so one call binds through "a" down to "b".
    EXPECT_EQ(folder->BindToObject(relative.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&b)), S_OK);
}

TEST_F(ShellFolderTest, DisplayNames)
{
    CComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(&desktop);
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(KvPidlFromPath(m_volumes.data(), &raw), S_OK);
    CPidl volume(raw);
    // Fetches the name as a STRRET and turns it into bytes with StrRetToBufA, so both steps are
    // checked for each name. The desktop is asked directly, even for lists of several items.
    auto nameOf = [&](PCUIDLIST_RELATIVE pidl, SHGDNF flags) {
        STRRET name{};
        EXPECT_EQ(desktop->GetDisplayNameOf(pidl, flags, &name), S_OK);
        char buffer[MAX_PATH];
        EXPECT_EQ(StrRetToBufA(&name, pidl, buffer, sizeof buffer), S_OK);
        return std::string(buffer);
    };
    EXPECT_EQ(nameOf(volume.get(), SHGDN_NORMAL), "Data (" + m_volumes.data() + ")");
    EXPECT_EQ(nameOf(volume.get(), SHGDN_FORPARSING), m_volumes.data() + "/");
    CPidl computer(KvMakeVirtualFolderItem(CLSID_MyComputer));
    EXPECT_EQ(nameOf(computer.get(), SHGDN_INFOLDER), "Computer");
    // Parsing alone gives the "::" form with the class id. Adding the address bar and editing
    // flags switches to the readable name.
    EXPECT_EQ(nameOf(computer.get(), SHGDN_FORPARSING | SHGDN_FORADDRESSBAR | SHGDN_FOREDITING), "Computer");
    // a name with an invalid byte keeps it
    const std::string odd = m_scratch / "x\xfe";
    ScratchFolder::writeFile(odd, "x");
    ASSERT_EQ(KvPidlFromPath(odd, &raw), S_OK);
    CPidl oddPidl(raw);
    EXPECT_EQ(nameOf(oddPidl.get(), SHGDN_FORPARSING), odd);
    // a buffer too small is refused, never filled with a cut name
    STRRET name{};
    // Asked directly and not through nameOf, which expects success and always offers MAX_PATH
    // bytes.
    ASSERT_EQ(desktop->GetDisplayNameOf(oddPidl.get(), SHGDN_FORPARSING, &name), S_OK);
    char tiny[4];
    // Four bytes hold three characters and the NUL, far less than the path. The buffer must come
    // back as an empty string.
    EXPECT_EQ(StrRetToBufA(&name, oddPidl.get(), tiny, sizeof tiny), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(ShellFolderTest, SetNameOfTakesOneComponent)
{
    ::mkdir((m_scratch / "a").c_str(), 0755);
    ::mkdir((m_scratch / "taken").c_str(), 0755);
    CComPtr<IShellFolder> folder = folderOf(m_scratch.path());
    CPidl item(KvMakeFileSystemItem("a"));
    struct Case {
        const char16_t* name;
        HRESULT expected;
    };
    // The first four are not usable as a single name. "taken" is a valid name, so it gets past
    // that check and fails on the existing folder with a different code.
    const Case refused[] = {
        {u"a/b", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)}, {u"..", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
        {u".", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},   {u"", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
        {u"taken", HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        PITEMID_CHILD out = nullptr;
        EXPECT_EQ(folder->SetNameOf(0, item.get(), c.name, SHGDN_INFOLDER, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        // The old folder has to survive each refusal, since the next case tries to rename the same
        // item. modeOf gives mode_t(-1) for a path that does not exist.
        EXPECT_TRUE(ScratchFolder::modeOf(m_scratch / "a") != mode_t(-1));
    }
    // SetNameOf receives a pointer without a length, so it can only read up to the first NUL and
    // sees "x", not "xy". The null last argument shows that the new item is optional.
    const char16_t withNul[] = {u'x', 0, u'y', 0};
    EXPECT_EQ(folder->SetNameOf(0, item.get(), withNul, 0, nullptr), S_OK) << "the name ends at its NUL";
    EXPECT_NE(ScratchFolder::modeOf(m_scratch / "x"), mode_t(-1)) << "renamed to x";
    // The item for "a" no longer matches anything on disk after the rename, so a new one is made
    // for "x".
    CPidl x(KvMakeFileSystemItem("x"));
    PITEMID_CHILD renamed = nullptr;
    // U+00E9 arrives as one UTF-16 unit and is stored on disk as the two UTF-8 bytes C3 A9. The
    // returned item must carry the new name in that form.
    ASSERT_EQ(folder->SetNameOf(0, x.get(), u"b\u00e9", SHGDN_INFOLDER, &renamed), S_OK);
    CPidl owned(renamed);
    EXPECT_EQ(KvReadItem(renamed)->payload, "b\xc3\xa9");
    EXPECT_NE(ScratchFolder::modeOf(m_scratch / "b\xc3\xa9"), mode_t(-1));

    // with an owner window the refusal is explained in a message box
    std::vector<std::string> texts;
    // The handler stands in for the message box, records its text and answers IDOK. It refers to
    // the local texts.
    auto previous = KvSetMessageBoxHandler([&](const KvMessageBoxRequest& r) {
        texts.push_back(r.text);
        return IDOK;
    });
    EXPECT_EQ(folder->SetNameOf(1, owned.get(), u"a/b", 0, nullptr), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    // The earlier handler is put back before the assertion, because a failing ASSERT leaves the
    // test at once and would leave a handler behind that refers to a dead local.
    KvSetMessageBoxHandler(previous);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts.front().find("\"/\""), std::string::npos);
}

TEST_F(ShellFolderTest, IconIndexesOfChildrenAndRealLists)
{
    ::mkdir((m_scratch / "sub").c_str(), 0755);
    CComPtr<IShellFolder> folder = folderOf(m_scratch.path());
    CPidl sub(KvMakeFileSystemItem("sub"));
    int open = 0;
    EXPECT_EQ(SHMapPIDLToSystemImageListIndex(folder, sub.get(), &open), kIconIndexFolder);
    EXPECT_EQ(open, kIconIndexFolderOpen);
    // An item can be made for a name that does not exist. The lookup is what fails, and it sets
    // both the returned index and the open index to -1.
    CPidl missing(KvMakeFileSystemItem("missing"));
    EXPECT_EQ(SHMapPIDLToSystemImageListIndex(folder, missing.get(), &open), -1);
    EXPECT_EQ(open, -1);
    PITEMID_CHILD real = nullptr;
    // The real list is a separate allocation that the caller frees, yet for this item its bytes
    // equal those of the simple one.
    ASSERT_EQ(SHGetRealIDL(folder, sub.get(), &real), S_OK);
    CPidl owned(real);
    EXPECT_TRUE(ILIsEqual(real, sub.get()));
}

} // namespace
