// Docking panes keyed by pane id: panes beside the frame and each other, tab
// groups, selection and the active pane, closing (refusable) and showing
// again, a frame's own kind of tab group, the hidden client area.
#include <kit/CXTPDockingPaneManager.h>

#include <core/tests/GuiTestSupport.h>

#include <QLabel>
#include <QTabBar>

namespace {

// A frame's own tab group that follows its size (as the control's does).
class CCountingContainer : public CXTPDockingPaneTabbedContainer {
public:
    using CXTPDockingPaneTabbedContainer::CXTPDockingPaneTabbedContainer;
    int m_sizes = 0;

protected:
    void OnSize() override { ++m_sizes; }
};

class CCountingManager : public CXTPDockingPaneManager {
public:
    CXTPDockingPaneTabbedContainer* OnCreatePane(XTPDockingPaneType type, QWidget* site) override
    {
        ++m_made;
        return type == xtpPaneTypeTabbedContainer ? new CCountingContainer(this, site) // a child of the frame
                                                  : CXTPDockingPaneManager::OnCreatePane(type, site);
    }
    int m_made = 0;
};

class DockingPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        m_frame = std::make_unique<QMainWindow>();
        m_frame->resize(640, 400);
        m_manager = std::make_unique<CCountingManager>();
        ASSERT_TRUE(m_manager->InstallDockingPanes(m_frame.get()));
        m_manager->SetNotifyHandler([this](int code, XTP_DOCKINGPANE_ACTION* action) {
            m_log.push_back(std::to_string(code) + ":" + std::to_string(int(action->action)) + ":" +
                            std::to_string(action->pane ? action->pane->GetID() : 0));
            if (m_refuseClosing && action->action == xtpPaneActionClosing) {
                action->bCancel = true;
                return true;
            }
            return false;
        });
    }
    void TearDown() override
    {
        m_manager.reset();
        m_frame.reset();
    }

    CXTPDockingPane* pane(UINT id, XTPDockingPaneDirection direction, CXTPDockingPane* neighbour, const char* title)
    {
        CXTPDockingPane* made = m_manager->CreatePane(id, QRect(0, 0, 200, 150), direction, neighbour, title);
        if (made)
            made->Attach(new QLabel(QString::fromUtf8(title))); // the tabs own it
        return made;
    }

    std::unique_ptr<QMainWindow> m_frame;
    std::unique_ptr<CCountingManager> m_manager;
    std::vector<std::string> m_log;
    bool m_refuseClosing = false;
};

} // namespace

TEST_F(DockingPanesTest, PanesByIdInTabGroups)
{
    CXTPDockingPane* summary = pane(3, xtpPaneDockLeft, nullptr, "Summary");
    CXTPDockingPane* contents = pane(4, xtpPaneDockRight, summary, "Contents");
    CXTPDockingPane* folders = pane(5, xtpPaneDockLeft, nullptr, "Largest folders");
    ASSERT_TRUE(summary && contents && folders);
    EXPECT_EQ(m_manager->CreatePane(3, QRect(), xtpPaneDockLeft), nullptr); // ids are unique
    EXPECT_EQ(m_manager->FindPane(4), contents);
    EXPECT_EQ(m_manager->GetPaneList(), (std::vector<CXTPDockingPane*>{summary, contents, folders}));

    m_manager->AttachPane(folders, summary);
    EXPECT_EQ(folders->GetContainer(), summary->GetContainer());
    EXPECT_EQ(summary->GetContainer()->GetTabs()->count(), 2);
    EXPECT_EQ(folders->GetChild()->parentWidget()->parentWidget(), summary->GetContainer()->GetTabs());
    m_manager->HideClient(true);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    folders->Select();
    EXPECT_TRUE(folders->IsSelected());
    EXPECT_FALSE(summary->IsSelected());
    EXPECT_TRUE(summary->IsHidden()); // not the selected tab
    EXPECT_EQ(m_manager->GetActivePane(), folders);
    EXPECT_GT(summary->GetContainer()->GetItemsLength(), 0);
    EXPECT_TRUE(saveScreenshot(*m_frame, QStringLiteral("docking_panes")));

    // the frame's own tab groups were used, and they follow their size
    EXPECT_EQ(m_manager->m_made, 3);
    auto* group = static_cast<CCountingContainer*>(summary->GetContainer());
    const int before = group->m_sizes;
    group->resize(group->width() + 30, group->height());
    EXPECT_GT(group->m_sizes, before);
}

TEST_F(DockingPanesTest, ClosingCanBeRefusedAndClosedPanesShowAgain)
{
    CXTPDockingPane* summary = pane(3, xtpPaneDockLeft, nullptr, "Summary");
    CXTPDockingPane* contents = pane(4, xtpPaneDockLeft, nullptr, "Contents");
    m_manager->AttachPane(contents, summary);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    m_refuseClosing = true; // standalone, the control keeps its panes where they are
    m_manager->ClosePane(4);
    EXPECT_FALSE(contents->IsClosed());
    summary->GetContainer()->close(); // the user's close button
    EXPECT_FALSE(summary->IsClosed());
    EXPECT_TRUE(summary->GetContainer()->isVisible());

    m_refuseClosing = false;
    m_log.clear();
    m_manager->ClosePane(4);
    EXPECT_TRUE(contents->IsClosed());
    EXPECT_EQ(contents->GetContainer(), nullptr);
    EXPECT_EQ(summary->GetContainer()->GetTabs()->count(), 1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"4:2:4", "4:3:4"}));
    QPointer<QWidget> window = contents->GetChild();
    EXPECT_FALSE(window.isNull()); // a closed pane keeps its window for when it shows again

    m_manager->ShowPane(4);
    EXPECT_FALSE(contents->IsClosed());
    ASSERT_NE(contents->GetContainer(), nullptr);
    EXPECT_EQ(contents->GetChild(), window.data());
    EXPECT_EQ(m_manager->GetActivePane(), contents);

    // closing the last pane of a group takes the group's window away
    QPointer<CXTPDockingPaneTabbedContainer> group = summary->GetContainer();
    summary->GetContainer()->close();
    EXPECT_TRUE(summary->IsClosed());
    EXPECT_TRUE(waitFor([&] { return group.isNull(); }));
}
