// The folder tree over a fixture folder and a fixture mount table: list
// operations, the computer's volumes, selecting paths and lists, the browse
// events and their order, lists from outside, and the keyboard timer.
#include "ArborelPidl.h"
#include "ArborelTestSupport.h"

#include <shared/OmnivellObjectFactory.h>

#include <QDir>
#include <QKeyEvent>

#include <dlfcn.h>
#include <sys/stat.h>

#include <set>

namespace {

class ArborelTreeTest : public ::testing::Test {
protected:
    void SetUp() override { kvEnsureShellTestApplication(); }

    void makeFolders(const std::vector<std::string>& relative)
    {
        for (const std::string& path : relative)
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_volumes.data() + "/" + path)));
    }

    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
};

std::string bytesOf(PCUIDLIST_RELATIVE list) { return kvPidlBytes(list); }

// OnBrowsePidl events so far (activation events aside).
int browses(CHostedArborel& hosted)
{
    int count = 0;
    for (const CArborelEvent& e : hosted.events())
        count += e.id == 1;
    return count;
}

} // namespace

TEST(ArborelPidlTest, ListOperations)
{
    const CPidl a(KvMakeFileSystemItem("a"));
    const CPidl bc(ILCombine(CPidl(KvMakeFileSystemItem("bb")).get(), CPidl(KvMakeFileSystemItem("ccc")).get()));
    const CPidl empty(ILCombine(nullptr, bc.get()));
    ILRemoveLastID(empty.get());
    ILRemoveLastID(empty.get());
    ASSERT_TRUE(ILIsEmpty(empty.get()));

    // empty first list + two items: a copy of the second
    EXPECT_EQ(bytesOf(CPidl(combinePidls(empty.get(), bc.get())).get()), bytesOf(bc.get()));
    // two one-item lists: two items, their sizes plus the terminator
    const CPidl ab(combinePidls(a.get(), CPidl(KvMakeFileSystemItem("bb")).get()));
    EXPECT_EQ(pidlItemCount(ab.get()), 2u);
    EXPECT_EQ(pidlSize(ab.get()), (pidlSize(a.get()) - 2) + (pidlSize(CPidl(KvMakeFileSystemItem("bb")).get()) - 2) + 2);
    EXPECT_EQ(combinePidls(nullptr, nullptr), nullptr);
    // parents: one item -> empty, empty -> empty, null -> null
    EXPECT_TRUE(ILIsEmpty(CPidl(parentPidl(a.get())).get()));
    EXPECT_TRUE(ILIsEmpty(CPidl(parentPidl(empty.get())).get()));
    EXPECT_EQ(parentPidl(nullptr), nullptr);
    EXPECT_EQ(bytesOf(CPidl(parentPidl(bc.get())).get()), bytesOf(CPidl(KvMakeFileSystemItem("bb")).get()));
    // last item: of an empty list its terminator, else a pointer into the list
    EXPECT_EQ(lastPidlItem(empty.get()), empty.get());
    EXPECT_EQ(bytesOf(lastPidlItem(bc.get())), bytesOf(CPidl(KvMakeFileSystemItem("ccc")).get()));
    EXPECT_EQ(bytesOf(CPidl(firstPidlItem(bc.get())).get()), bytesOf(CPidl(KvMakeFileSystemItem("bb")).get()));
    EXPECT_EQ(pidlItemCount(nullptr), 0u);
    EXPECT_EQ(pidlItemCount(empty.get()), 0u);
    CPidlHolder holder;
    replacePidl(holder, bc.get());
    EXPECT_EQ(bytesOf(holder.get()), bytesOf(bc.get()));
    replacePidl(holder, static_cast<PCUIDLIST_RELATIVE>(nullptr));
    EXPECT_EQ(holder.get(), nullptr);
    // byte strings keep the whole list
    BSTR bytes = pidlToBytes(bc.get());
    EXPECT_EQ(SysStringByteLen(bytes), pidlSize(bc.get()));
    SysFreeString(bytes);
    // no "://": not the framework's URL, whatever the registry holds
    EXPECT_FALSE(isFrameworkUrl(u"omnivell:/x"));
    EXPECT_FALSE(isFrameworkUrl(u"nosuchscheme-kv://x"));
}

TEST_F(ArborelTreeTest, ComputerListsExactlyTheListedVolumes)
{
    CHostedArborel hosted;
    hosted.ctrl().put_RootObject(nseMyComputer);
    LONG rootObject = -1;
    hosted.ctrl().get_RootObject(&rootObject);
    EXPECT_EQ(rootObject, nseCustom);
    ASSERT_TRUE(hosted.fill());
    CArborelItem* root = hosted.tree().rootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isExpanded());
    std::vector<std::string> mounts;
    for (int i = 0; i < root->childCount(); ++i) {
        const CPidl list = hosted.tree().itemPidl(static_cast<CArborelItem*>(root->child(i)));
        mounts.push_back(KvVolumeMountOfPidl(list.get()).value_or("?"));
    }
    const std::set<std::string> listed(mounts.begin(), mounts.end());
    EXPECT_EQ(mounts.size(), 3u);
    EXPECT_EQ(listed, (std::set<std::string>{"/", m_volumes.data(), m_volumes.stick()}));
    // the labelled volume shows its label
    bool hasLabel = false;
    for (int i = 0; i < root->childCount(); ++i)
        hasLabel = hasLabel || root->child(i)->text(0).startsWith(QStringLiteral("Data"));
    EXPECT_TRUE(hasLabel);
    EXPECT_TRUE(hosted.events().empty()); // filling reports nothing
}

TEST_F(ArborelTreeTest, SelectPathSelectsTheNearestExistingAncestor)
{
    makeFolders({"a/b", "a/.hidden/inner"});
    CHostedArborel hosted;
    hosted.ctrl().put_RootObject(nseMyComputer);
    ASSERT_TRUE(hosted.fill());
    struct Case {
        std::string asked;
        std::string selected;
    } cases[] = {
        {m_volumes.data() + "/a/b", m_volumes.data() + "/a/b"},
        {m_volumes.data() + "/a/b/missing/deeper", m_volumes.data() + "/a/b"},
        {m_volumes.data() + "/a/b/", m_volumes.data() + "/a/b"},
        // a hidden folder the listing leaves out is still found
        {m_volumes.data() + "/a/.hidden/inner", m_volumes.data() + "/a/.hidden/inner"},
        {m_volumes.data(), m_volumes.data() + "/"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(hosted.browse(c.asked)) << c.asked;
        EXPECT_EQ(hosted.selectedFolder(), c.selected) << c.asked;
    }
    EXPECT_FALSE(hosted.browse("relative/path"));
}

TEST_F(ArborelTreeTest, LongPathsAreNeverCut)
{
    // deeper than any fixed buffer of 2,048 characters
    std::string relative;
    for (int i = 0; i < 12; ++i)
        relative += (i ? "/" : "") + std::string(200, char('a' + i));
    makeFolders({relative, relative.substr(0, relative.size() - 1)});
    const std::string full = m_volumes.data() + "/" + relative;
    ASSERT_GT(full.size(), 2048u);
    CHostedArborel hosted;
    hosted.ctrl().put_RootObject(nseMyComputer);
    hosted.ctrl().put_SendBrowseFolderEvent(VARIANT_TRUE);
    ASSERT_TRUE(hosted.fill());
    EXPECT_TRUE(hosted.browse(full));
    EXPECT_EQ(hosted.selectedFolder(), full);
    ASSERT_FALSE(hosted.events().empty());
    EXPECT_EQ(hosted.events().front().text, full);
}

TEST_F(ArborelTreeTest, BrowseEventsInOrderAndNothingOnReselecting)
{
    makeFolders({"x/y"});
    const std::string target = m_volumes.data() + "/x/y";
    CHostedArborel hosted;
    hosted.ctrl().put_RootObject(nseMyComputer);
    hosted.ctrl().put_SendBrowseFolderEvent(VARIANT_TRUE);
    ASSERT_TRUE(hosted.fill());

    ASSERT_TRUE(hosted.browse(target));
    ASSERT_EQ(hosted.sink().ids(), (std::vector<DISPID>{4, 1}));
    EXPECT_EQ(hosted.events()[0].text, target);
    EXPECT_EQ(hosted.events()[1].bytes, bytesOf(kvArborelPidlOf(target).get()));

    // the same folder again, by path and by list: nothing fired
    hosted.events().clear();
    EXPECT_TRUE(hosted.browse(target));
    BSTR bytes = pidlToBytes(kvArborelPidlOf(target).get());
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(hosted.ctrl().BrowsePidl(bytes, &result), S_OK);
    SysFreeString(bytes);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_TRUE(hosted.events().empty());

    // a browse to the computer itself has no path: a null string
    hosted.ctrl().BrowseFolder(nullptr, &result);
    ASSERT_EQ(hosted.sink().ids(), (std::vector<DISPID>{4, 1}));
    EXPECT_EQ(hosted.events()[0].text, "<null>");

    // both events off: nothing, though the selection moves
    hosted.events().clear();
    hosted.ctrl().put_SendBrowseFolderEvent(VARIANT_FALSE);
    hosted.ctrl().put_SendBrowsePidlEvent(VARIANT_FALSE);
    EXPECT_TRUE(hosted.browse(m_volumes.data() + "/x"));
    EXPECT_TRUE(hosted.events().empty());
    EXPECT_EQ(hosted.selectedFolder(), m_volumes.data() + "/x");

    // an empty text: TRUE, the selection stays
    CComBSTR none(u"");
    EXPECT_EQ(hosted.ctrl().BrowseFolder(none, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(hosted.selectedFolder(), m_volumes.data() + "/x");
}

TEST_F(ArborelTreeTest, ListBytesFromOutsideAreChecked)
{
    makeFolders({"q"});
    CHostedArborel hosted;
    ASSERT_TRUE(hosted.fill());
    const std::string good = bytesOf(kvArborelPidlOf(m_volumes.data() + "/q").get());
    std::string oversized = good;
    oversized[0] = char(0xFF); // the first item claims more bytes than there are
    const std::string unterminated = good.substr(0, good.size() - 2);
    for (const std::string& bad : {oversized, unterminated, std::string("\x03\x00", 2)}) {
        BSTR bytes = SysAllocStringByteLen(bad.data(), UINT(bad.size()));
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(hosted.ctrl().BrowsePidl(bytes, &result), E_INVALIDARG);
        EXPECT_EQ(result, VARIANT_FALSE);
        EXPECT_EQ(hosted.ctrl().put_RootPidl(bytes), E_INVALIDARG);
        SysFreeString(bytes);
    }
    BSTR rootBytes = nullptr;
    hosted.ctrl().get_RootPidl(&rootBytes);
    EXPECT_EQ(SysStringByteLen(rootBytes), 0u); // no custom root was taken
    SysFreeString(rootBytes);

    // a good list selects its folder; the empty string answers FALSE
    BSTR bytes = SysAllocStringByteLen(good.data(), UINT(good.size()));
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(hosted.ctrl().BrowsePidl(bytes, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(hosted.selectedFolder(), m_volumes.data() + "/q");
    EXPECT_EQ(hosted.ctrl().put_RootPidl(bytes), S_OK);
    SysFreeString(bytes);
    CComBSTR empty(u"");
    EXPECT_EQ(hosted.ctrl().BrowsePidl(empty, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
}

TEST_F(ArborelTreeTest, EachTreeHasItsOwnKeyboardTimer)
{
    makeFolders({"k1", "k2"});
    CHostedArborel first;
    CHostedArborel second;
    for (CHostedArborel* hosted : {&first, &second}) {
        hosted->ctrl().put_RootObject(nseMyComputer);
        ASSERT_TRUE(hosted->fill());
        ASSERT_TRUE(hosted->browse(m_volumes.data() + "/k1"));
        hosted->events().clear();
    }
    // keys in both trees before either timer ran out: both report where they rested
    for (CHostedArborel* hosted : {&first, &second}) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&hosted->tree(), &down);
        EXPECT_EQ(browses(*hosted), 0); // not at once under satXP
    }
    for (CHostedArborel* hosted : {&first, &second}) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return browses(*hosted) != 0; }, 20000));
        EXPECT_EQ(hosted->selectedFolder(), m_volumes.data() + "/k2");
        EXPECT_EQ(browses(*hosted), 1);
        EXPECT_EQ(hosted->events().back().bytes, bytesOf(kvArborelPidlOf(m_volumes.data() + "/k2").get()));
    }

    // satVista: keys move silently, Enter reports
    second.ctrl().put_SelectionType(satVista);
    second.ctrl().put_SelectionType(3); // ignored
    LONG type = 0;
    second.ctrl().get_SelectionType(&type);
    EXPECT_EQ(type, satVista);
    second.events().clear();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&second.tree(), &up);
    QCoreApplication::processEvents();
    EXPECT_EQ(browses(second), 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&second.tree(), &enter);
    EXPECT_EQ(browses(second), 1);
}

TEST(ArborelModuleTest, FactoryServesTheControlByName)
{
    void* module = ::dlopen(KV_ARBOREL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto factory = reinterpret_cast<OmnivellGetObjectFn>(::dlsym(module, "OmnivellGetObject"));
    ASSERT_NE(factory, nullptr);
    IDispatch* object = nullptr;
    EXPECT_EQ(factory(u"OMNIVELL.ARBOREL", &object), S_OK);
    ASSERT_NE(object, nullptr);
    CComQIPtr<IQtControl> control(object);
    EXPECT_TRUE(control);
    // FillTreeView without a window: FALSE, through the dispatch table
    DISPPARAMS none{};
    CComVariant result;
    EXPECT_EQ(object->Invoke(29, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);
    control.Release();
    object->Release();
    object = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(factory(u"Omnivell.ArborelCtrl.1", &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory(nullptr, &object), E_INVALIDARG);
}
