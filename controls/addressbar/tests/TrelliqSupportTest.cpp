// The shell support object over the fixture namespace: segments of a location
// and their look-up, the desktop segment and file-system mode, the menus it
// answers (front and last chevron, context), texts, typed strings, and the
// segment enumeration's states.
#include "TrelliqModelFixture.h"
#include "TrelliqItems.h"

#include <shell/ShellUi.h>

#include <QFile>

namespace {

// Runs the real support object against folders made on disk by the fixture namespace and a
// recording host, and checks what the address bar would be told. A test usually makes folders,
// points the bar at one with locate, then reads the segments back as names, item-list bytes, menus
// or texts. Commands and typed strings go the other way, and their effect is read from the host's
// recorded navigations. A changed location or file-system mode shows in the segments only after a
// Reset, so the order of those calls matters throughout. The helpers turn item lists into byte
// strings, so that two lists compare by content and not by pointer.
class TrelliqSupportTest : public ::testing::Test {
protected:
    CTrelliqFixtureNamespace m_namespace;
    CTrelliqSupportFixture m_bar;

    std::string volumeName() const { return "Data (" + m_namespace.data() + ")"; }
    CPidl computer() const
    {
        LPITEMIDLIST list = nullptr;
        SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &list);
        return CPidl(list);
    }
    // A failed look-up becomes the text "<failed>", so callers can compare it like any other
    // result. On failure the string behind following keeps its old value. Without following, the
    // look-up gets a null third argument, which covers that optional form too.
    std::string segmentBytes(LONG nPos, std::string* following = nullptr)
    {
        CTrelliqPidl list;
        CTrelliqPidl rest;
        if (FAILED(m_bar.support->lookupSegment(nPos, &list, following ? &rest : nullptr)))
            return "<failed>";
        if (following)
            *following = trelliqTestBytes(rest.get());
        return trelliqTestBytes(list.get());
    }
    std::string infoText(tagEUIObjectType type)
    {
        CComBSTR text;
        // This has to be EXPECT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(m_bar.support->GetInfoText(type, &text), S_OK);
        return text.utf8();
    }
};

} // namespace

TEST_F(TrelliqSupportTest, FolderOnAVolumeGivesTheVolumeThenEachFolder)
{
    m_namespace.mkdirs("Windows/System");
    m_bar.locate(m_namespace.data() + "/Windows/System");
    EXPECT_EQ(m_bar.names(), (std::vector<std::string>{volumeName(), "Windows", "System"}));
    EXPECT_FALSE(m_bar.support->isDesktopFirst());
    // segment 0 is Computer + the volume; the rest of the location follows it
    std::string following;
    // The trailing slash names the root of the volume, whose list is the Computer item followed by
    // the volume item.
    EXPECT_EQ(segmentBytes(0, &following), trelliqTestBytes(trelliqTestPidlOf(m_namespace.data() + "/").get()));
    // Each ILGetNext steps over one item, first Computer and then the volume, which leaves Windows
    // and System. The result points into a temporary list that dies at the end of this statement,
    // so ILClone makes a copy that outlives it.
    CPidl rest(ILClone(ILGetNext(ILGetNext(trelliqTestPidlOf(m_namespace.data() + "/Windows/System").get()))));
    EXPECT_EQ(following, trelliqTestBytes(rest.get()));
    EXPECT_EQ(segmentBytes(1), trelliqTestBytes(trelliqTestPidlOf(m_namespace.data() + "/Windows").get()));
    // the last segment has nothing after it
    EXPECT_EQ(segmentBytes(2, &following), trelliqTestBytes(trelliqTestPidlOf(m_namespace.data() + "/Windows/System").get()));
    // The string still held the Windows and System items from the first look-up, so an empty value
    // shows that it was really overwritten.
    EXPECT_EQ(following, "");
    // Three segments make 0 to 2 the valid positions; 3 is the first one past the end.
    EXPECT_EQ(segmentBytes(3), "<failed>");
    EXPECT_EQ(segmentBytes(-1), "<failed>");
    // three items or more: the plain parsing name
    EXPECT_EQ(infoText(UIT_ADDRESSEDIT), m_namespace.data() + "/Windows/System");
    EXPECT_EQ(infoText(UIT_CONTEXT), m_namespace.data() + "/Windows/System");
    // clicking a segment navigates the host once to that segment's folder
    EXPECT_EQ(m_bar.support->InvokeCommand(1), S_OK);
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.data() + "/Windows"}));
    EXPECT_EQ(m_bar.support->InvokeCommand(7), E_FAIL);
    // The count is still 1, so the refused position 7 never reached the host.
    EXPECT_EQ(m_bar.host->m_navigations.size(), 1u);
}

TEST_F(TrelliqSupportTest, ComputerGetsTheDesktopSegmentUnlessFileSystemMode)
{
    const CPidl list = computer();
    m_bar.locate(list.get());
    EXPECT_EQ(m_bar.names(), (std::vector<std::string>{"Desktop", "Computer"}));
    EXPECT_TRUE(m_bar.support->isDesktopFirst());
    // segment 0 is the desktop's own (empty) list
    EXPECT_EQ(m_bar.support->InvokeCommand(0), E_FAIL); // the host has no path for it
    // ASSERT stops the test here if nothing was recorded, since the next line indexes the first
    // entry.
    ASSERT_EQ(m_bar.host->m_navigations.size(), 1u);
    // An empty item list is just its two-byte zero terminator. The string is built by count
    // because a literal would be cut at its first zero.
    EXPECT_EQ(m_bar.host->m_navigations[0], std::string(2, '\0'));
    EXPECT_EQ(segmentBytes(1), trelliqTestBytes(list.get()));
    // one or two items: the address-bar form of the name
    EXPECT_EQ(infoText(UIT_ADDRESSEDIT), "Computer");

    m_bar.support->setFileSystemMode(true);
    // The new mode takes effect on the segments through this Reset, without locating again.
    // Computer then moves from position 1 to position 0.
    m_bar.support->Reset();
    EXPECT_EQ(m_bar.names(), (std::vector<std::string>{"Computer"}));
    EXPECT_FALSE(m_bar.support->isDesktopFirst());
    EXPECT_EQ(segmentBytes(0), trelliqTestBytes(list.get()));

    // the desktop itself: one desktop segment with file-system mode off, none with it on
    m_bar.support->setFileSystemMode(false);
    // Two zero bytes read as an item size of 0, which ends the list at once, and the empty list
    // stands for the desktop.
    m_bar.locate(CPidl(ILClone(reinterpret_cast<PCUIDLIST_RELATIVE>("\0\0"))).get());
    EXPECT_EQ(m_bar.names(), (std::vector<std::string>{"Desktop"}));
    m_bar.support->setFileSystemMode(true);
    m_bar.support->Reset();
    EXPECT_TRUE(m_bar.names().empty());
}

TEST_F(TrelliqSupportTest, LocationChangesEmptyTheSegmentsUntilReset)
{
    m_namespace.mkdirs("a/b");
    CComPtr<IEnumString> names;
    // The enumerator is fetched once, before there is any location, and used to the end of the
    // test. It therefore has to follow the support object's current segments and not a copy taken
    // now.
    ASSERT_EQ(m_bar.support->GetUIObject(UIT_CHEVRON, 0, IID_IEnumString, reinterpret_cast<void**>(&names)), S_OK);
    LPOLESTR name = nullptr;
    // Starting at 7 makes the later 0 prove that Next wrote the count even though it returned
    // nothing.
    ULONG fetched = 7;
    // before any Reset: nothing handed out
    EXPECT_EQ(names->Next(1, &name, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    m_bar.locate(m_namespace.data() + "/a/b");
    ASSERT_TRUE(m_bar.support->isFilled());
    // the same location again keeps the segments
    m_bar.host->setLocationPath(m_namespace.data() + "/a/b");
    EXPECT_EQ(m_bar.support->refreshLocation(), S_OK);
    EXPECT_TRUE(m_bar.support->isFilled());

    LPOLESTR two[2] = {};
    // The segments are the volume, a and b. Taking two leaves the position at b, so the next
    // request for three gets one name and S_FALSE.
    EXPECT_EQ(names->Next(2, two, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(std::u16string(two[1]), u"a");
    // Strings handed out by Next belong to the caller, who frees them with the COM task allocator.
    CoTaskMemFree(two[0]);
    CoTaskMemFree(two[1]);
    LPOLESTR three[3] = {};
    EXPECT_EQ(names->Next(3, three, &fetched), S_FALSE); // one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(std::u16string(three[0]), u"b");
    CoTaskMemFree(three[0]);
    EXPECT_EQ(names->Reset(), S_OK);
    // Two of three are skipped, which leaves one, so skipping five more runs past the end and
    // answers S_FALSE.
    EXPECT_EQ(names->Skip(2), S_OK);
    EXPECT_EQ(names->Skip(5), S_FALSE);
    IEnumString* copy = nullptr;
    EXPECT_EQ(names->Clone(&copy), E_NOTIMPL);

    // a new location: nothing until the next Reset
    m_bar.host->setLocationPath(m_namespace.data() + "/a");
    EXPECT_EQ(m_bar.support->refreshLocation(), S_OK);
    // The refresh alone drops the old segments; the enumerator's Reset on the next line is what
    // fills in the new ones.
    EXPECT_FALSE(m_bar.support->isFilled());
    EXPECT_EQ(names->Reset(), S_OK);
    EXPECT_EQ(m_bar.names(), (std::vector<std::string>{volumeName(), "a"}));
}

TEST_F(TrelliqSupportTest, AFailingOrBrokenHostKeepsTheLocationShown)
{
    m_namespace.mkdirs("a");
    m_bar.locate(m_namespace.data() + "/a");
    const std::string shown = trelliqTestBytes(m_bar.support->location());
    // the host fails: the previous location stays
    m_bar.host->m_locationAnswer = E_FAIL;
    // The host now points somewhere other than the location shown, so a refresh that ignored the
    // failure would change the bytes compared below.
    m_bar.host->setLocationPath(m_namespace.data());
    EXPECT_EQ(m_bar.support->refreshLocation(), E_FAIL);
    EXPECT_EQ(trelliqTestBytes(m_bar.support->location()), shown);
    // bytes that hold no list (an item running past the end): refused, nothing changes
    m_bar.host->m_locationAnswer = S_OK;
    // The first two bytes give an item size of 0x30, or 48, while only 7 bytes exist. The literal
    // is split because a and b are hex digits and would otherwise extend the \x31 escape. The
    // explicit length keeps the embedded zeros.
    m_bar.host->m_location = std::string("\x30\x00\x31" "ab\x00\x00", 7);
    EXPECT_EQ(m_bar.support->refreshLocation(), E_INVALIDARG);
    EXPECT_EQ(trelliqTestBytes(m_bar.support->location()), shown);
    // no location at all: no segments
    m_bar.host->m_location.clear();
    EXPECT_EQ(m_bar.support->refreshLocation(), S_OK);
    EXPECT_EQ(m_bar.support->location(), nullptr);
    m_bar.support->Reset();
    EXPECT_TRUE(m_bar.names().empty());
    EXPECT_EQ(infoText(UIT_ADDRESSEDIT), "");
    CComPtr<IItemCollection> none;
    EXPECT_EQ(m_bar.support->GetUIObject(UIT_LASTCHEVRON, 0, IID_IItemCollection, reinterpret_cast<void**>(&none)),
              E_POINTER);
    CComPtr<IExtractIconA> icon;
    EXPECT_EQ(m_bar.support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IExtractIconA, reinterpret_cast<void**>(&icon)),
              E_POINTER);
}

TEST_F(TrelliqSupportTest, AnswersByPartAndInterface)
{
    m_namespace.mkdirs("a/b");
    m_bar.locate(m_namespace.data() + "/a");
    struct Case {
        tagEUIObjectType type;
        LONG nPos;
        const IID* iid;
        HRESULT want;
    };
    // The location has two segments, the volume and a. Position 9 is therefore out of range, while
    // a front chevron at 2, equal to the count, is still valid because it lists the segments
    // before that position. At 0 there is nothing before it, so the call is refused.
    const Case cases[] = {
        {UIT_CONTEXT, 0, &IID_IItemCollection, E_NOTIMPL},     // no extra context-menu items
        {UIT_CONTEXT, -1, &IID_IItemCollection, E_INVALIDARG},
        {UIT_CONTEXT, 9, &IID_IItemCollection, E_FAIL},
        {UIT_CHEVRON, 0, &IID_IContextMenu, E_NOINTERFACE},    // the bar then asks for a collection
        {UIT_CHEVRON, 0, &IID_IItemCollection, S_OK},
        {UIT_FRONTCHEVRON, 0, &IID_IItemCollection, E_INVALIDARG},
        {UIT_FRONTCHEVRON, 2, &IID_IItemCollection, S_OK},
        {UIT_LASTCHEVRON, 0, &IID_IItemCollection, S_OK},
        {UIT_ANY, 0, &IID_IItemCollection, E_NOINTERFACE},
        {UIT_DRIVESBUTTON, 0, &IID_IContextMenu, S_OK},
        {UIT_ADDRESSEDIT, 0, &IID_IContextMenu, S_OK},
        {UIT_DRIVESBUTTON, 0, &IID_IExtractIconA, S_OK},
        {UIT_CHEVRON, 0, &IID_IExtractIconA, E_NOINTERFACE},
        {UIT_ADDRESSEDIT, 0, &IID_IEnumString, S_OK},
        {UIT_ANY, 0, &IID_IDispatch, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " nPos " << c.nPos);
        // The pointer starts as a non-null dummy, so a failing call passes only if it clears the
        // output itself.
        IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
        const HRESULT hr = m_bar.support->GetUIObject(c.type, c.nPos, *c.iid, reinterpret_cast<void**>(&object));
        EXPECT_EQ(hr, c.want);
        EXPECT_EQ(object != nullptr, SUCCEEDED(hr));
        // Each successful answer carries a reference that the caller must release.
        if (object)
            object->Release();
    }
    EXPECT_EQ(m_bar.support->GetUIObject(UIT_ANY, 0, IID_IEnumString, nullptr), E_POINTER);
    BSTR text = nullptr;
    EXPECT_EQ(m_bar.support->GetInfoText(UIT_DRIVESBUTTON, &text), E_NOTIMPL);
    EXPECT_EQ(m_bar.support->GetInfoText(UIT_ADDRESSEDIT, nullptr), E_POINTER);
}

TEST_F(TrelliqSupportTest, FrontChevronListsTheHiddenSegmentsNearestFirstAndNavigatesNowhere)
{
    m_namespace.mkdirs("a/b/c");
    m_bar.locate(m_namespace.data() + "/a/b/c");
    // Position 3 is the segment c, so the menu holds positions 2, 1 and 0: b, a and the volume.
    const auto items = trelliqMenuOf(m_bar.support, UIT_FRONTCHEVRON, 3);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].caption, u"b");
    EXPECT_EQ((*items)[1].caption, u"a");
    EXPECT_EQ(QString::fromStdU16String((*items)[2].caption).toStdString(), volumeName());
    for (const CTrelliqMenuItem& item : *items) {
        ASSERT_TRUE(item.iconId);
        EXPECT_GE(*item.iconId, kTrelliqSystemIconBase);
        ASSERT_TRUE(item.command);
        // Each command reports success, yet the check after the loop finds that the host was sent
        // nowhere.
        EXPECT_EQ(item.command->Execute(), S_OK);
    }
    EXPECT_TRUE(m_bar.host->m_navigations.empty());
}

TEST_F(TrelliqSupportTest, LastChevronStyleSaysWhetherTheLocationHasSubFolders)
{
    m_namespace.mkdirs("a/b");
    m_bar.locate(m_namespace.data() + "/a");
    // Folder a contains b, so its style is 0; b is empty and gets the style without a last
    // chevron.
    EXPECT_EQ(trelliqLastChevronStyle(m_bar.support), 0);
    m_bar.locate(m_namespace.data() + "/a/b");
    EXPECT_EQ(trelliqLastChevronStyle(m_bar.support), kTrelliqStyleNoLastChevron);
}

TEST_F(TrelliqSupportTest, DrivesButtonIconIsTheLocationsSmallIcon)
{
    m_bar.locate(m_namespace.data());
    CComPtr<IExtractIconA> icon;
    ASSERT_EQ(m_bar.support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IExtractIconA, reinterpret_cast<void**>(&icon)),
              S_OK);
    // The count is taken once the extractor exists, so any icon it holds is already included.
    // Extract may then add only the icon that the caller destroys, and the count must return to
    // this value.
    const std::size_t liveBefore = KvLiveIconCount();
    HICON small = nullptr;
    HICON large = nullptr;
    // The size argument carries the large size in its low word and the small size in its high
    // word, so 16u << 16 asks for a small icon of 16 and a large size of 0.
    EXPECT_EQ(icon->Extract(nullptr, 0, &large, &small, 16u << 16), S_OK);
    EXPECT_EQ(large, nullptr); // it holds no large icon
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(KvIconOf(small).isNull());
    DestroyIcon(small);
    EXPECT_EQ(KvLiveIconCount(), liveBefore);
    EXPECT_EQ(icon->Extract(nullptr, 0, &large, nullptr, 16), E_FAIL);
    char location[8] = {};
    int index = 0;
    UINT flags = 0;
    EXPECT_EQ(icon->GetIconLocation(0, location, 8, &index, &flags), E_NOTIMPL);
}

TEST_F(TrelliqSupportTest, TypedTextNavigatesToAFolderOpensAFileAndRefusesTheRest)
{
    m_namespace.mkdirs("a");
    const std::string file = m_namespace.data() + "/a/notes.txt";
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    std::vector<QUrl> opened;
    // The recorder replaces the shell's opener so that no real program starts. It refers to a
    // local vector, so the previous opener has to be put back before the test ends.
    const KvUrlOpener previous = KvSetShellUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        std::string text;
        HRESULT want;
        // Both counts are running totals, because neither record is cleared between cases.
        std::size_t navigations;
        std::size_t opens;
    };
    // The order matters: the folder brings the totals to 1 and 0, the file to 1 and 1, and the
    // three refused texts must leave them there.
    const Case cases[] = {
        {m_namespace.data() + "/a", S_OK, 1, 0},
        {file, S_OK, 1, 1},
        {m_namespace.data() + "/missing", E_FAIL, 1, 1},
        {"not a path", E_FAIL, 1, 1},
        {"", E_FAIL, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CComBSTR text(c.text);
        EXPECT_EQ(m_bar.support->ExecuteString(text), c.want);
        EXPECT_EQ(m_bar.host->m_navigations.size(), c.navigations);
        EXPECT_EQ(opened.size(), c.opens);
    }
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.data() + "/a"}));
    EXPECT_EQ(opened.at(0), KvUrlOfPath(file));
    EXPECT_EQ(m_bar.support->ExecuteString(nullptr), E_FAIL);
    KvSetShellUrlOpener(previous);
}

TEST_F(TrelliqSupportTest, TextsComeFromTheHostsTableNeverAsTheRawKey)
{
    const CComBSTR key(kTrelliqKeyShowDrivesMenu);
    BSTR value = nullptr;
    // the host has no table yet
    EXPECT_EQ(m_bar.support->GetString(key, &value), E_FAIL);
    EXPECT_EQ(trelliqDrivesButtonTooltip(m_bar.support), u"Show drives and special folders");
    // a table without the key hands it back unchanged: still not shown
    m_bar.host->m_hasTable = true;
    EXPECT_EQ(trelliqDrivesButtonTooltip(m_bar.support), u"Show drives and special folders");
    m_bar.host->m_table[kTrelliqKeyShowDrivesMenu] = u"Laufwerke zeigen";
    m_bar.host->m_table[kTrelliqKeyEditPath] = u"Pfad bearbeiten";
    EXPECT_EQ(trelliqDrivesButtonTooltip(m_bar.support), u"Laufwerke zeigen");
    EXPECT_EQ(trelliqEditPathCaption(m_bar.support), u"Pfad bearbeiten");
    EXPECT_EQ(trelliqDrivesButtonTooltip(nullptr), u"Show drives and special folders");
    // without a host the support object has no texts
    CComObject<CTrelliqSupport>* lonely = nullptr;
    ASSERT_EQ(CComObject<CTrelliqSupport>::CreateInstance(&lonely), S_OK);
    // CreateInstance returns an object with no references, so this pointer takes the first one and
    // frees the object when the test ends.
    CComPtr<ITrelliqSupport> held(static_cast<ITrelliqSupport*>(lonely));
    EXPECT_EQ(lonely->GetString(key, &value), E_NOTIMPL);
    EXPECT_EQ(lonely->setHost(nullptr), E_POINTER);
    EXPECT_EQ(lonely->InvokeCommand(0), E_FAIL);
}

TEST_F(TrelliqSupportTest, APathOfThreeThousandBytesShowsAndNavigatesWhole)
{
    std::string relative;
    std::vector<std::string> expected{volumeName()};
    // A name with a one-digit number has 205 characters, below the usual file-name limit of 255.
    // With separators the loop stops after 15 folders at 3094 characters, so expected holds 16
    // entries including the volume.
    for (int i = 0; relative.size() < 3000; ++i) {
        const std::string name = "folder-with-a-long-name-" + std::to_string(i) + std::string(180, 'x');
        relative += (relative.empty() ? "" : "/") + name;
        expected.push_back(name);
    }
    m_namespace.mkdirs(relative);
    const std::string path = m_namespace.data() + "/" + relative;
    ASSERT_GT(path.size(), 3000u);
    m_bar.locate(path);
    EXPECT_EQ(m_bar.names(), expected);
    EXPECT_EQ(infoText(UIT_ADDRESSEDIT), path);
    // The last of the 16 segments is at position 15 and stands for the whole path.
    ASSERT_EQ(m_bar.support->InvokeCommand(LONG(expected.size() - 1)), S_OK);
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{path}));
    CComBSTR typed(path);
    EXPECT_EQ(m_bar.support->ExecuteString(typed), S_OK);
    EXPECT_EQ(m_bar.host->m_navigatedPaths.back(), path);
}
