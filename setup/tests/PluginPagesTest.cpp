// The plug-in's page cases through the host: titles from "<DlgTitle>" after
// the posted message, the language chosen on page 1 and stored on page 12
// as the same UTF-8 bytes (English when none was chosen), a failure to store
// it reported to the engine without ending the installation, and the
// components registered one by one with kvregsvr, a failed one reported.
#include "SetupTestSupport.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

class PluginPagesTest : public SetupTest {
protected:
    static std::optional<std::string> userLanguage()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_READ, &key) != 0)
            return std::nullopt;
        char buffer[256] = {};
        DWORD type = 0, size = sizeof(buffer);
        const LONG rc = RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(key);
        if (rc != 0 || type != REG_SZ)
            return std::nullopt;
        return std::string(buffer);
    }
    // Page 7's OK with that folder, then page 12 shown.
    void finishWith(const std::string& installFolder)
    {
        QWidget* folderPage = showPage(7);
        qobject_cast<QLineEdit*>(pageControl(folderPage, 10))->setText(QString::fromStdString(installFolder));
        EXPECT_EQ(m_host->onMessage(windowHandleOf(folderPage), WM_COMMAND, 1, 0, 7), 0);
        showPage(12);
    }
};

} // namespace

TEST_F(PluginPagesTest, TitleComesWithThePostedMessage)
{
    const struct {
        std::string title;
        QString shown;
    } cases[] = {{"Korvane – Setup", QString::fromUtf8("Korvane – Setup")}, {"bad \xff title", QString()},
                 {std::string(300, 'T'), QString(256, u'T')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_wizard.reset();
        host({{"<DlgTitle>", c.title}});
        ASSERT_EQ(m_host->advancedEntry(), 1);
        wizard().setWindowTitle(QStringLiteral("before"));
        wizard().showPageAt(0);
        EXPECT_EQ(wizard().windowTitle(), QStringLiteral("before")); // posted, not yet handled
        QCoreApplication::processEvents();
        EXPECT_EQ(wizard().windowTitle(), c.shown);
        EXPECT_EQ(wizard().currentPage()->windowTitle(), c.shown);
    }
}

TEST_F(PluginPagesTest, LanguageTravelsAsUtf8FromThePageToTheRegistry)
{
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    QWidget* page = showPage(1);
    auto* list = qobject_cast<QListWidget*>(pageControl(page, 10));
    list->setCurrentRow(3);
    ASSERT_EQ(list->currentItem()->text(), QString::fromUtf8("Русский"));
    EXPECT_EQ(m_host->onMessage(windowHandleOf(page), WM_COMMAND, 1, 0, 1), 0);
    EXPECT_EQ(m_host->variables().value("<LANGUAGE>"), std::string("Русский"));
    finishWith(m_scratch / "nothing-installed");
    EXPECT_EQ(userLanguage(), std::string("Русский"));
    EXPECT_EQ(m_host->variables().flag("<LANGUAGE_STORED>"), 1);
}

TEST_F(PluginPagesTest, NoSelectionSetsNothingAndEnglishIsStored)
{
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    QWidget* page = showPage(1);
    qobject_cast<QListWidget*>(pageControl(page, 10))->clearSelection();
    EXPECT_EQ(m_host->onMessage(windowHandleOf(page), WM_COMMAND, 1, 0, 1), 0);
    EXPECT_FALSE(m_host->variables().value("<LANGUAGE>").has_value());
    finishWith(m_scratch / "nothing-installed");
    EXPECT_EQ(userLanguage(), std::string("English"));
}

TEST_F(PluginPagesTest, LanguageThatCannotBeStoredIsReportedAndTheInstallationGoesOn)
{
    host({{"<LANGUAGE>", "Deutsch"}});
    ASSERT_EQ(m_host->advancedEntry(), 1);
    // a folder where the per-user hive's file belongs: the per-user key cannot be made (even by root)
    std::filesystem::remove(m_scratch / "Registry/HKEY_CURRENT_USER.xml");
    std::filesystem::create_directories(m_scratch / "Registry/HKEY_CURRENT_USER.xml/x");
    finishWith(m_scratch / "nothing-installed");
    EXPECT_EQ(m_host->variables().flag("<LANGUAGE_STORED>"), 0);
    EXPECT_EQ(m_host->variables().flag("<COMPONENTS_REGISTERED>"), 1); // the step after it ran
    EXPECT_NE(installLog().find("FAILED to create product key in current user"), std::string::npos);
}

TEST_F(PluginPagesTest, ComponentsAreRegisteredOneByOne)
{
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    finishWith(binFolder()); // the build's program folder holds the real servers
    EXPECT_EQ(m_host->variables().flag("<COMPONENTS_REGISTERED>"), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(classesKeyExists("JScript\\CLSID"));
    EXPECT_TRUE(classesKeyExists("Omnivell.Vocabra\\CLSID"));
    const std::string log = installLog();
    EXPECT_NE(log.find("Registering \"" + binFolder() + "/JScript.so\"..."), std::string::npos);
    EXPECT_NE(log.find("Registering \"" + binFolder() + "/Vocabra.so\"..."), std::string::npos);
}

TEST_F(PluginPagesTest, FailedRegistrationIsReported)
{
    const std::string folder = m_scratch / "install";
    std::filesystem::create_directories(folder);
    ScratchFolder::writeFile(folder + "/Vocabra.so", "not a library");
    host();
    ASSERT_EQ(m_host->advancedEntry(), 1);
    finishWith(folder);
    EXPECT_EQ(m_host->variables().flag("<COMPONENTS_REGISTERED>"), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Omnivell for Windows");
    EXPECT_NE(m_boxes[0].text.find("Failed to register installed components."), std::string::npos);
    EXPECT_NE(m_boxes[0].text.find("support@velmora.com."), std::string::npos);
}
