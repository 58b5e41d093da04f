// The system tests through the installer host: EntryPoint0 under injected
// versions publishes "<SYSTEM_OK>", and page 23 shows each verdict as its
// icon with its warning shown only on failure; the bitness text fills its
// named placeholder. The script engine's version comes from the real
// "JScript" engine registered in the test's registry.
#include "SetupTestSupport.h"

#include <QLabel>

namespace {

class SystemTestsTest : public SetupTest {
protected:
    // Runs AdvancedEntry and EntryPoint0 under the versions; "<SYSTEM_OK>".
    int runTests(const KvSystemVersions& versions, const std::string& platform = "x64")
    {
        m_wizard.reset(); // it belongs to the host that goes
        KvSetSystemVersions(versions);
        CInstallerHost& installer = host({{"<DlgPlatform>", platform}});
        EXPECT_EQ(installer.advancedEntry(), 1);
        EXPECT_EQ(installer.entryPoint0(), 1);
        return installer.variables().flag("<SYSTEM_OK>").value_or(-1);
    }
    static bool iconIs(QWidget* page, int id, bool passed)
    {
        auto* label = qobject_cast<QLabel*>(pageControl(page, id));
        if (!label || label->pixmap().isNull())
            return false;
        // the passed icon is green, the failed one red, at its centre
        const QColor centre = label->pixmap().toImage().pixelColor(6, 16);
        return passed ? centre.green() > centre.red() : centre.red() > centre.green();
    }
};

} // namespace

TEST_F(SystemTestsTest, VerdictsFollowTheVersionsAtTheirLimits)
{
    registerJScript();
    struct Case {
        std::optional<KvVersionNumber> windows;
        std::optional<KvVersionNumber> shell;
        KvVersionNumber script;
        bool windowsOk, shellOk, scriptOk;
    };
    const Case cases[] = {
        {KvVersionNumber{6, 1}, KvVersionNumber{6, 0}, {5, 8}, true, true, true}, // the standard answers
        {KvVersionNumber{4, 0}, KvVersionNumber{5, 50}, {5, 6}, false, true, true},
        {KvVersionNumber{5, 0}, KvVersionNumber{5, 49}, {5, 5}, true, false, false},
        {KvVersionNumber{5, 0}, KvVersionNumber{6, 0}, {6, 0}, true, true, true},
        {std::nullopt, std::nullopt, {5, 8}, false, false, true}, // queries that fail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.script.major << "." << c.script.minor);
        KvSystemVersions versions;
        versions.windows = c.windows;
        versions.shell = c.shell;
        versions.scriptEngine = c.script;
        const bool isAllOk = c.windowsOk && c.shellOk && c.scriptOk;
        EXPECT_EQ(runTests(versions), isAllOk ? 1 : 0);
        QWidget* page = showPage(23);
        EXPECT_TRUE(iconIs(page, 501, c.windowsOk));
        EXPECT_TRUE(iconIs(page, 502, true));
        EXPECT_TRUE(iconIs(page, 503, c.shellOk));
        EXPECT_TRUE(iconIs(page, 504, c.scriptOk));
        EXPECT_TRUE(pageControl(page, 702)->isHidden());
        EXPECT_EQ(pageControl(page, 703)->isHidden(), c.shellOk);
        EXPECT_EQ(pageControl(page, 704)->isHidden(), c.scriptOk);
    }
    EXPECT_NE(installLog().find("JScript version: 5.5"), std::string::npos) << installLog();
}

TEST_F(SystemTestsTest, ScriptEngineMissingFailsItsTestOnly)
{
    // no "JScript" in this registry: the engine cannot be made
    EXPECT_EQ(runTests(KvSystemVersions{}), 0);
    QWidget* page = showPage(23);
    EXPECT_TRUE(iconIs(page, 501, true));
    EXPECT_TRUE(iconIs(page, 504, false));
    EXPECT_FALSE(pageControl(page, 704)->isHidden());
    EXPECT_NE(installLog().find("Creating JScript...\n"), std::string::npos);
    EXPECT_NE(installLog().find("All system tests completed: FAILED"), std::string::npos);
}

TEST_F(SystemTestsTest, BitnessTextNamesTheBitsAndNeverActsAsAFormat)
{
    registerJScript();
    const struct {
        const char* platform;
        const char* shown;
    } cases[] = {{"x64", "Platform: 64-bit"}, {"X64", "Platform: 32-bit"}, {"x86", "Platform: 32-bit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(runTests(KvSystemVersions{}, c.platform), 1); // the bitness test always passes
        QWidget* page = showPage(23);
        EXPECT_EQ(qobject_cast<QLabel*>(pageControl(page, 102))->text().toStdString(), c.shown);
    }
    // a translated text with printf conversions keeps them as text
    runTests(KvSystemVersions{});
    QWidget* page = wizard().page(23);
    qobject_cast<QLabel*>(pageControl(page, 102))->setText(QStringLiteral("%s%n {bits} bits %d"));
    showPage(23);
    EXPECT_EQ(qobject_cast<QLabel*>(pageControl(page, 102))->text().toStdString(), "%s%n 64 bits %d");
}

TEST_F(SystemTestsTest, ResultsPageScreenshot)
{
    registerJScript();
    KvSystemVersions versions;
    versions.shell = KvVersionNumber{5, 49}; // one failed test, with its warning shown
    runTests(versions);
    wizard().show();
    QWidget* page = showPage(23);
    ASSERT_TRUE(waitFor([&] { return wizard().windowTitle() == QStringLiteral("Korvane Setup"); }));
    EXPECT_TRUE(iconIs(page, 503, false));
    EXPECT_TRUE(saveScreenshot(wizard(), QStringLiteral("setup_system_tests_page")));
}
