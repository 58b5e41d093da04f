// The layout window of the composite pages: children placed in panes by
// their identifiers, panes shown and closed with the remembered pane, the
// focus given back to it, activations reported, and its layout text.
#include "ViewTestSupport.h"

#include <CLayoutWnd.h>

#include <core/tests/GuiTestSupport.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <kit/CXTPDockingPaneTabbedContainer.h>

namespace {

class CTwoPaneWnd : public CLayoutWnd {
public:
    void createPanes() override
    {
        addPane(&m_first, QRect(0, 0, 0, 100), xtpPaneDockTop, kNoCaption, nullptr);
        addPane(&m_second, QRect(0, 0, 0, 200), xtpPaneDockBottom, kNoCaption, m_first.getPane());
    }
    bool onPaneActivated(CXTPDockingPane* pane) override
    {
        m_activated.push_back(pane->GetID());
        return true;
    }

    CLWnd<QLineEdit> m_first;
    CLWnd<QLineEdit> m_second;
    std::vector<UINT> m_activated;
};

class LayoutWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 400);
        m_window = new CTwoPaneWnd(); // owned by the host once created
        ASSERT_TRUE(m_window->create(true, m_host.get(), QRect(0, 0, 400, 400)));
        m_host->show();
    }
    void TearDown() override { m_host.reset(); }
    UINT first() const { return UINT(m_window->m_first.getId()); }
    UINT second() const { return UINT(m_window->m_second.getId()); }

    std::unique_ptr<QWidget> m_host;
    CTwoPaneWnd* m_window = nullptr;
};

} // namespace

TEST_F(LayoutWndTest, ChildrenSitInPanesOfTheirIdentifiers)
{
    EXPECT_EQ(m_window->m_second.getId(), m_window->m_first.getId() + 1) << "one counter for every child";
    EXPECT_TRUE(m_window->create(true, m_host.get(), QRect())) << "made once";
    CXTPDockingPane* pane = m_window->getDockingManager()->FindPane(first());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetChild(), &m_window->m_first);
    EXPECT_EQ(m_window->m_first.getPane(), pane);
    EXPECT_EQ(m_window->findChildByPane(pane), &m_window->m_first);
    EXPECT_EQ(m_window->findChild(m_window->m_second.getId()), &m_window->m_second);
    EXPECT_EQ(m_window->findChild(0), nullptr);
    EXPECT_TRUE(m_window->isPaneOpen(first()));
    EXPECT_FALSE(m_window->isPaneOpen(4242));
    EXPECT_TRUE(m_window->create(false, m_host.get(), QRect())) << "a second create changes nothing";
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(LayoutWndTest, ShowingAndClosingKeepOrForgetTheRememberedPane)
{
    m_window->showPane(second(), false, false, false);
    EXPECT_FALSE(m_window->isPaneOpen(second()));
    m_window->showPane(second(), false, true, false); // a closed pane opens and is remembered
    EXPECT_TRUE(m_window->isPaneOpen(second()));
    EXPECT_EQ(m_window->getRememberedPane(), second());
    m_window->showPane(first(), false, true, false); // open already: nothing changes
    EXPECT_EQ(m_window->getRememberedPane(), second());

    m_window->showPane(second(), true, false, false);
    EXPECT_FALSE(m_window->isPaneOpen(second()));
    EXPECT_EQ(m_window->getRememberedPane(), second()) << "kept while the pane closes";
    m_window->showPane(second(), false, true, false);
    m_window->showPane(second(), false, false, false);
    EXPECT_EQ(m_window->getRememberedPane(), 0u) << "forgotten";
}

TEST_F(LayoutWndTest, TheFocusGoesToTheRememberedPaneAndActivationsAreReported)
{
    QApplication::setActiveWindow(m_host.get());
    m_window->showPane(second(), false, false, false);
    m_window->showPane(second(), false, true, true);
    EXPECT_EQ(m_window->m_activated.back(), second());
    m_window->m_first.setFocus();
    ASSERT_TRUE(waitFor([&] { return m_window->m_first.hasFocus(); }));
    m_window->setFocus(); // the window hands the focus on
    EXPECT_TRUE(m_window->m_second.hasFocus()) << "the remembered pane";
}

TEST_F(LayoutWndTest, LayoutTextRoundTripsAndDamagedTextChangesNothing)
{
    const CString both = m_window->storeLayout();
    m_window->showPane(second(), false, false, false);
    const CString one = m_window->storeLayout();
    EXPECT_NE(one, both);
    m_window->applyLayout(both);
    EXPECT_TRUE(m_window->isPaneOpen(second()));
    // the pane elements come back; the saved frame state may differ by what Qt settles later
    const auto panesOf = [](const CString& text) { return text.str().substr(0, text.str().find("<State>")); };
    EXPECT_EQ(panesOf(m_window->storeLayout()), panesOf(both));
    m_window->applyLayout("<Root><broken");
    m_window->applyLayout("");
    EXPECT_TRUE(m_window->isPaneOpen(second()));
    m_window->applyLayout(one);
    EXPECT_FALSE(m_window->isPaneOpen(second()));
}

TEST_F(LayoutWndTest, APaneShownAgainKeepsTheLookItWasAddedWith)
{
    // closed and shown again (as the host's updates do with the summary), in
    // a new tab group: still no tab row, no caption, no float or close buttons
    for (UINT id : {second(), first()}) {
        m_window->showPane(id, false, false, false);
        ASSERT_FALSE(m_window->isPaneOpen(id));
        m_window->showPane(id, false, true, false);
        ASSERT_TRUE(m_window->isPaneOpen(id));
        CXTPDockingPaneTabbedContainer* container = m_window->getDockingManager()->FindPane(id)->GetContainer();
        ASSERT_NE(container, nullptr);
        QApplication::processEvents();
        EXPECT_FALSE(container->GetTabs()->tabBar()->isVisible()) << "pane " << id;
        ASSERT_NE(container->titleBarWidget(), nullptr) << "pane " << id;
        EXPECT_EQ(container->titleBarWidget()->layout(), nullptr) << "the empty caption";
        EXPECT_EQ(container->features(), QDockWidget::NoDockWidgetFeatures) << "pane " << id;
    }
}
