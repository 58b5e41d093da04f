// Helpers of the main program's tests: a framework test with the view
// control and the object loader registered in its scratch registry, the
// program's translation table chosen as the language, and registry values.
#pragma once

#include <core/tests/GuiTestSupport.h>
#include <core/tests/TestFixedDrives.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <CContentsSwitchWindows.h>
#include <CDiskReportView.h>
#include <CFolderTreePane.h>
#include <CMainFrame.h>
#include <CSummarySwitchWindows.h>
#include <CTextElement.h>
#include <CToolbarProgress.h>
#include <CViewWindow.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <Registry.h>
#include <ShellTestSupport.h>
#include <kit/CXTPToolBar.h>

#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

class KorvaneAppTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
        standInForTheFixedDrivesInTests();
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
        // the program's own table, copied beside the tests under this language name
        setString(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", "Language", "KorvaneProgram");
    }

    static void setString(HKEY root, const char* subKey, const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  0);
        RegCloseKey(key);
    }

    static std::string binaryValue(HKEY root, const char* subKey, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != 0)
            return {};
        std::string data(65536, '\0');
        DWORD size = DWORD(data.size()), type = 0;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
        RegCloseKey(key);
        if (result != 0 || type != REG_BINARY)
            return {};
        data.resize(size);
        return data;
    }

    // The names of the address bar's segments as shown, the first one the volume.
    static QStringList addressSegments(QWidget& frame)
    {
        QStringList names;
        if (auto* crumb = frame.findChild<QWidget*>(QStringLiteral("TrelliqBreadcrumb")))
            QMetaObject::invokeMethod(crumb, "segmentNames", Qt::DirectConnection, Q_RETURN_ARG(QStringList, names));
        return names;
    }

    std::string cfgPath() { return dataFolder() + "/Korvane/Data/cfg.xml"; }

    // A page of the hosted control (the control's classes, as its module made them), or null.
    template <class T>
    static T* pageIn(QWidget* control)
    {
        if (!control)
            return nullptr;
        for (QWidget* child : control->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<T*>(child))
                return page;
        return nullptr;
    }
    // The number of files the summary page's overview shows, as text ("3").
    static QString shownFileCount(QWidget* control)
    {
        auto* summary = pageIn<CSummarySwitchWindows>(control);
        auto* overview = summary ? dynamic_cast<CViewWindow*>(summary->getShownChild()) : nullptr;
        if (!overview)
            return QStringLiteral("<no overview page>");
        auto* files = dynamic_cast<CTextElement*>(overview->getUIElements()->find("Number_files"));
        return files ? QString::fromStdString(files->getText().str()) : QStringLiteral("<no files element>");
    }

    // The view toolbar of a frame (IDR_VIEW_TOOLBAR), or null.
    static CXTPToolBar* viewToolBarOf(CXTPFrameWnd& frame)
    {
        CXTPCommandBars* bars = frame.GetCommandBars();
        for (int i = 0; i < bars->GetCount(); ++i)
            if (bars->GetAt(i)->GetBarID() == korvane::IDR_VIEW_TOOLBAR)
                return bars->GetAt(i);
        return nullptr;
    }
    // Closes a test's frame (saving what closing saves) and lets it go.
    template <class Frame>
    static void closeFrame(std::unique_ptr<Frame>& frame)
    {
        if (frame)
            frame->close();
        frame.reset();
    }
};

// The tests of the drives pane and the address bar: the program's resources
// and the fixture mount table, with the folder "Reports" on its "Data" volume
// (2026/December/summary.pdf, Drafts/notes.txt) that their frames start on.
class KorvaneReportsTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        korvane::registerKorvaneResources();
        m_volumes = std::make_unique<CShellFixtureVolumes>(m_scratch);
        m_folder = m_volumes->data() + "/Reports";
        std::filesystem::create_directories(m_folder + "/2026/December");
        std::filesystem::create_directories(m_folder + "/Drafts");
        ScratchFolder::writeFile(m_folder + "/2026/December/summary.pdf", std::string(64 * 1024, 's'));
        ScratchFolder::writeFile(m_folder + "/Drafts/notes.txt", std::string(8 * 1024, 'n'));
    }
    void TearDown() override
    {
        m_volumes.reset();
        KorvaneAppTest::TearDown();
    }

    // A shown frame on the fixture folder, its view's progress connected.
    std::unique_ptr<CMainFrame> makeFrame(bool noExplorer = false)
    {
        auto frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString(m_folder.c_str()), noExplorer, true});
        EXPECT_TRUE(frame->create());
        frame->showMainWindow();
        frame->connectViewProgress();
        return frame;
    }
    // The drives pane's tree, or null.
    static QTreeWidget* treeWidget(CMainFrame& frame)
    {
        CFolderTreePane::CTreeWindow* window = frame.getTreePane().getTreeCtrl();
        return window ? window->findChild<QTreeWidget*>() : nullptr;
    }
    // The text of the tree's current item (empty when none).
    static QString treeText(CMainFrame& frame)
    {
        QTreeWidget* tree = treeWidget(frame);
        return tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
    }
    // The folder's scan has ended: it can be scanned again and its progress is gone.
    static bool scanDone(CMainFrame& frame)
    {
        return frame.getView()->canRescanFolder() && !frame.getToolbarProgress()->isFolderProgressShown();
    }
    // The folder's scan has ended and its contents list shows it. Right after
    // a navigation the view is still idle from the scan before: scanDone
    // alone would hold before the new scan even began.
    static bool showsFolder(CMainFrame& frame, const std::string& folder)
    {
        auto* contents = pageIn<CContentsSwitchWindows>(frame.getView()->controlWidget());
        CDiskReportView* list = contents ? contents->getContentsList() : nullptr;
        return scanDone(frame) && list && list->getShownPath() == CString((folder + "/").c_str());
    }

    std::unique_ptr<CShellFixtureVolumes> m_volumes;
    std::string m_folder;
};
