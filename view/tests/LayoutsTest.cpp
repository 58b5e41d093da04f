// Docking layouts of the control as a host sees them: stored and applied as
// XML text and files, the predefined layouts beside the library, damaged
// texts and files that change nothing, the switch between the drives overview
// and folders, and the layout kept in the configuration when the control goes.
#include "ViewHostSupport.h"

#include <CContentsSwitchWindows.h>
#include <CDiskReportView.h>
#include <kit/CXTPDockingPaneManager.h>
#include <kit/CXTPReportControl.h>
#include <xml/XmlDocument.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>

#include <fstream>
#include <sstream>

using namespace viewtest;

namespace {

struct CPaneState {
    std::string id, position, tabGroup, open;
    bool operator==(const CPaneState&) const = default;
};
using CPanes = std::vector<CPaneState>;

std::ostream& operator<<(std::ostream& out, const CPaneState& p)
{
    return out << p.id << ":" << p.position << "/" << p.tabGroup << "/" << p.open;
}

// The pane elements of layout text, empty when it is not a layout.
CPanes panesOf(const std::string& xml)
{
    XmlDocument document;
    if (!document.loadXML(CString(xml)))
        return {};
    CPanes out;
    for (const XmlNode& pane : document.selectNodes("/Root/DockingPaneLayout/Pane"))
        out.push_back({std::string(pane.getAttribute("id").view()), std::string(pane.getAttribute("position").view()),
                       std::string(pane.getAttribute("tabGroup").view()), std::string(pane.getAttribute("open").view())});
    return out;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LayoutsTest : public ViewHostTest {
protected:
    std::string storeLayout()
    {
        BSTR out = nullptr;
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_BSTR | VT_BYREF;
        argument.pbstrVal = &out;
        DISPPARAMS params{&argument, nullptr, 1, 0};
        EXPECT_EQ(m_dispatch->Invoke(32, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
        std::string text = out ? KvBstrToUtf8(out) : "<null>";
        SysFreeString(out);
        return text;
    }
    CPanes panes() { return panesOf(storeLayout()); }
    bool navigateAndWait(const std::string& path)
    {
        const int finished = m_sinkObject->count("OnAnalyzeFinished");
        call(u"Navigate", {text(path)});
        return waitForEvent("OnAnalyzeFinished", finished + 1);
    }
    // The tab group (dock window) that holds pane id.
    QDockWidget* pane(int id)
    {
        CXTPDockingPane* found = paneInControl(id);
        return found ? found->GetContainer() : nullptr;
    }

    scanfixture::CTempDir m_dir;
};

} // namespace

TEST_F(LayoutsTest, StoredLayoutHoldsEveryPaneAndTheWindowStateAndRoundTrips)
{
    const std::string stored = storeLayout();
    XmlDocument document;
    ASSERT_TRUE(document.loadXML(CString(stored))) << stored;
    EXPECT_EQ(document.documentElement().nodeName(), "Root");
    const CPanes initial = panesOf(stored);
    ASSERT_EQ(initial.size(), 4u);
    for (std::size_t i = 0; i < initial.size(); ++i)
        EXPECT_EQ(initial[i].id, std::to_string(3 + i));
    EXPECT_FALSE(document.selectSingleNode("/Root/DockingPaneLayout/State").text().IsEmpty());
    // predefined layout 2 (applied when the window was made): 5 and 6 share a tab group at the bottom
    EXPECT_EQ(initial[2].position, "bottom");
    EXPECT_EQ(initial[2].tabGroup, initial[3].tabGroup);
    EXPECT_NE(initial[2].tabGroup, "-1");

    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    const CPanes drives = panes();
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].tabGroup, drives[1].tabGroup) << "layout 1 tabs summary and contents together";
    EXPECT_NE(drives, initial);

    call(u"ApplyLayout", {text(stored)});
    EXPECT_EQ(panes(), initial);
    const std::string again = storeLayout();
    EXPECT_EQ(panesOf(again), initial);
    // applying what was stored and storing it again gives the same text
    call(u"ApplyLayout", {text(again)});
    EXPECT_EQ(storeLayout(), again);
    // every page still sits in its pane
    for (int id = 3; id <= 6; ++id) {
        ASSERT_NE(pane(id), nullptr) << id;
        EXPECT_NE(pageOfPane(id), nullptr) << id;
        EXPECT_TRUE(pane(id)->isAncestorOf(pageOfPane(id))) << id;
    }
}

TEST_F(LayoutsTest, TextsAndFilesThatAreNoLayoutChangeNothing)
{
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    const std::string before = storeLayout();
    const std::string damagedFile = m_dir.path() + "/damaged.xml";
    std::ofstream(damagedFile) << "<Root><DockingPaneLayout><Pane id=\"3\" position=\"top\"";
    const std::string entityFile = m_dir.path() + "/entity.xml";
    std::ofstream(entityFile) << "<!DOCTYPE Root [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                 "<Root><DockingPaneLayout><Pane id=\"3\" position=\"&e;\"/></DockingPaneLayout></Root>";

    const char* const kTexts[] = {
        "",
        "<Root><DockingPaneLayout><Pane id=\"3\"",                          // cut off
        "<Other><DockingPaneLayout><Pane id=\"3\" position=\"top\"/></DockingPaneLayout></Other>", // another root
        "<Root><DockingPaneLayout><Pane id=\"99\" position=\"top\"/></DockingPaneLayout></Root>",   // no pane of ours
        "<Root/>",
        "not xml at all",
    };
    for (const char* bad : kTexts) {
        SCOPED_TRACE(bad);
        call(u"ApplyLayout", {text(bad)});
        EXPECT_EQ(storeLayout(), before);
    }
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(7))}); // no such file beside the library
    EXPECT_EQ(storeLayout(), before);
    for (const std::string& file : {m_dir.path() + "/missing.xml", damagedFile}) {
        SCOPED_TRACE(file);
        call(u"ApplyLayoutFromFile", {text(file)});
        EXPECT_EQ(storeLayout(), before);
    }
    // an entity is never expanded: the position reads as empty, the default side
    call(u"ApplyLayoutFromFile", {text(entityFile)});
    EXPECT_EQ(panes().at(0).position, "left");
}

TEST_F(LayoutsTest, LayoutFilesAreWrittenWholeOrNotAtAll)
{
    const std::string path = m_dir.path() + "/mine.xml";
    call(u"StoreLayoutToFile", {text(path)});
    const std::string written = readAll(path);
    const CPanes mine = panes();
    EXPECT_EQ(panesOf(written), mine);

    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    EXPECT_NE(panes(), mine);
    call(u"ApplyLayoutFromFile", {text(path)});
    EXPECT_EQ(panes(), mine);

    // a failed write is reported and leaves what was there
    const std::string blocker = m_dir.path() + "/plain-file";
    std::ofstream(blocker) << "x";
    HRESULT hr = S_OK;
    call(u"StoreLayoutToFile", {text(blocker + "/inside.xml")}, &hr);
    EXPECT_EQ(hr, E_FAIL);
    call(u"StoreLayoutToFile", {text("")}, &hr);
    EXPECT_EQ(hr, S_OK) << "an empty name writes nothing";
    EXPECT_EQ(readAll(path), written);
}

TEST_F(LayoutsTest, DrivesOverviewAndFoldersKeepTheirOwnLayoutsStandalone)
{
    const std::string folder = m_dir.path() + "/tree";
    makeTree(folder, 2, 3);
    const CPanes folderLayout = panes();
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    const CPanes predefined1 = panes();
    call(u"ApplyLayout", {text(storeLayout())});
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(2))});
    ASSERT_EQ(panes(), folderLayout);

    ASSERT_TRUE(navigateAndWait(""));
    EXPECT_EQ(panes(), predefined1) << "no drives layout yet: predefined layout 1";
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(0))}); // the user arranges the drives overview
    const CPanes drivesLayout = panes();
    ASSERT_NE(drivesLayout, predefined1);

    ASSERT_TRUE(navigateAndWait(folder));
    EXPECT_EQ(panes(), folderLayout) << "the folder layout comes back";
    ASSERT_TRUE(navigateAndWait(m_dir.path()));
    EXPECT_EQ(panes(), folderLayout) << "a folder after a folder changes nothing";

    ASSERT_TRUE(navigateAndWait(""));
    EXPECT_EQ(panes(), drivesLayout) << "the drives layout saved when the folder came";

    // in host mode the same calls change no layout
    call(u"SetConfiguration", {CComVariant(LONG(0))});
    ASSERT_TRUE(navigateAndWait(folder));
    EXPECT_EQ(panes(), drivesLayout);
}

TEST_F(LayoutsTest, TheFolderLayoutGoesIntoTheConfigurationAndComesBackFromIt)
{
    useHostConfiguration();
    m_configuration->getCacheUpdater().startOn(&m_configuration->getDiskCache(), {CString(m_dir.path() + "/")});
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    const CPanes arranged = panes();
    destroyControl();
    const std::string kept(m_configuration->getActualAxLayoutConfiguration().view());
    EXPECT_EQ(panesOf(kept), arranged);

    // a new control in host mode applies the configuration's layout when told it changed
    ASSERT_EQ(m_host->createControl(kKorvaneViewProgIdW), S_OK);
    ASSERT_EQ(m_host->queryControl(&m_dispatch), S_OK);
    ASSERT_NE(panes(), arranged);
    call(u"SetConfiguration", {CComVariant(LONG(m_token))});
    EXPECT_EQ(panes(), arranged);
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(2))});
    call(u"ConfigurationHasUpdated");
    EXPECT_EQ(panes(), arranged);
}

TEST_F(LayoutsTest, PanesAreFixedStandaloneAndMovableInHostMode)
{
    ASSERT_NE(pane(4), nullptr);
    EXPECT_EQ(pane(4)->features(), QDockWidget::NoDockWidgetFeatures);
    // standalone the frame refuses the docking manager's pane actions
    CXTPDockingPaneManager* manager = paneInControl(4)->GetDockingPaneManager();
    manager->ClosePane(4);
    EXPECT_FALSE(paneInControl(4)->IsClosed());
    call(u"SetConfiguration", {CComVariant(LONG(0))});
    manager->ClosePane(6);
    EXPECT_TRUE(paneInControl(6)->IsClosed()) << "in host mode the kit carries them out";
    EXPECT_TRUE(pane(4)->features() & QDockWidget::DockWidgetClosable);
    EXPECT_TRUE(pane(4)->features() & QDockWidget::DockWidgetMovable);
    // a layout applied in host mode keeps the panes movable
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(1))});
    EXPECT_TRUE(pane(4)->features() & QDockWidget::DockWidgetMovable);
}

TEST_F(LayoutsTest, EveryPredefinedLayoutGivesEachShownPageARealSize)
{
    // the predefined files hold no window state: the frame shares its room out itself
    for (long n : {0L, 1L, 2L}) {
        SCOPED_TRACE(n);
        call(u"ApplyPredefinedLayout", {CComVariant(LONG(n))});
        QApplication::processEvents();
        int shown = 0;
        for (int id = 3; id <= 6; ++id) {
            ASSERT_NE(paneInControl(id), nullptr) << id;
            if (paneInControl(id)->IsClosed())
                continue; // a layout may leave a page out
            ASSERT_NE(pane(id), nullptr) << id;
            QWidget* page = pageOfPane(id);
            CMyFrame* frame = pageInControl<CMyFrame>();
            if (!page || !page->isVisible() ||
                !QRect(page->mapTo(frame, QPoint(0, 0)), page->size()).intersects(frame->rect()))
                continue; // a tab behind the selected one (moved out of sight)
            ++shown;
            EXPECT_GE(page->width(), 150) << "pane " << id;
            EXPECT_GE(page->height(), 100) << "pane " << id;
        }
        EXPECT_GE(shown, 2);
    }
}

TEST_F(LayoutsTest, InHostModeEachPageIsShownOnceAndEveryShownTabIsFed)
{
    const std::string folder = m_dir.path() + "/tree";
    makeTree(folder, 2, 3); // files and folders, so every list has rows
    // as the program starts the control without a stored layout
    useHostConfiguration();
    m_configuration->getCacheUpdater().startOn(&m_configuration->getDiskCache(), {CString(m_dir.path() + "/")});
    call(u"ApplyPredefinedLayout", {CComVariant(LONG(0))});
    ASSERT_TRUE(navigateAndWait(folder));
    QApplication::processEvents();

    // the contents list lives in the summary pane's frame there: no second, unfed copy beside it
    int shownPanes = 0;
    int shownContentsPages = 0;
    for (int id = 3; id <= 6; ++id) {
        SCOPED_TRACE(id);
        CXTPDockingPane* shown = paneInControl(id);
        ASSERT_NE(shown, nullptr);
        if (shown->IsClosed() || shown->IsHidden())
            continue; // closed, or a tab behind the selected one
        ++shownPanes;
        QWidget* page = pageOfPane(id);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        QList<QWidget*> parts = page->findChildren<QWidget*>();
        parts.push_front(page);
        int visibleParts = 0;
        for (QWidget* part : parts) {
            if (!part->isVisible())
                continue;
            ++visibleParts;
            if (dynamic_cast<CContentsSwitchWindows*>(part))
                ++shownContentsPages;
            if (auto* list = dynamic_cast<CDiskReportView*>(part)) {
                CXTPReportControl* control = list->GetReportCtrl();
                ASSERT_NE(control, nullptr);
                EXPECT_GT(control->GetColumns()->GetCount(), 0) << "a shown list the analysis never filled";
                EXPECT_GT(control->GetRows()->GetCount(), 0) << "a shown list the analysis never filled";
            }
        }
        EXPECT_GT(visibleParts, 1) << "a shown tab whose page shows nothing";
    }
    EXPECT_EQ(shownContentsPages, 1);
    EXPECT_GE(shownPanes, 2) << "the summary pane and the selected tab beside it";
}
