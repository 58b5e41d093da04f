// The about box: shown from a script through the object loader, offscreen,
// with its title line, version and notice; closed by a click and by Escape;
// its screenshot saved; and the box without its data.
#include "HelpersTestSupport.h"

#include <framework/helpers/CAboutDialog.h>
#include <framework/helpers/COmnivellAbout.h>

#include <HandleTable.h>
#include <Registry.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

// Fontconfig keeps its configuration cache for the life of the process once a
// text is laid out; that cache is its own and is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Runs `withBox` on the about box once it is up (from inside its modal loop).
// The box of Helpers.so is found by its object name: its class is that module's own.
void whenTheBoxIsUp(std::function<void(QWidget*)> withBox, int triesLeft = 200)
{
    QTimer::singleShot(10, [withBox, triesLeft] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && box->isVisible() && box->objectName() == QStringLiteral("OmnivellAboutBox")) {
            withBox(box);
            return;
        }
        if (triesLeft > 0) {
            whenTheBoxIsUp(withBox, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the about box never came up";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

void setMachineVersion(const char* version)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), DWORD(std::strlen(version) + 1));
    RegCloseKey(key);
}

class AboutBox : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        ensureApplication();
    }
};

} // namespace

TEST_F(AboutBox, ScriptShowsTheBoxWhichAClickCloses)
{
    setMachineVersion("1.0.1.22");
    ASSERT_EQ(runScript(u"var loader = new ActiveXObject('Korvane.ObjectLoader');\n"
                        u"function showAbout() {\n"
                        u"    var about = loader.CreateObject('Helpers', 'Omnivell.OmnivellAbout');\n"
                        u"    about.extensionName = 'korvane';\n"
                        u"    about.extensionTitle = 'Korvane';\n"
                        u"    about.iconPath = 'Resources/Images/korvane.png';\n"
                        u"    about.show();\n"
                        u"    return 'closed';\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    bool seen = false;
    whenTheBoxIsUp([&seen](QWidget* box) {
        seen = true;
        EXPECT_TRUE(box->property("hasBackground").toBool());
        EXPECT_TRUE(box->property("hasIcon").toBool());
        EXPECT_EQ(box->property("titleLine").toString().toStdString(), "Korvane - 1.0.1.22");
        EXPECT_EQ(box->property("noticeLine").toString().toStdString(), "Copyright © 2026 Velmora. All rights reserved.");
        EXPECT_EQ(box->size(), QSize(480, 300)) << "the box takes its picture's size";
        // with no parent the box stands in the middle of the screen
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE((box->geometry().center() - screen.center()).manhattanLength(), 2);

        const std::filesystem::path folder = std::filesystem::path(KV_TEST_BIN_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(box->grab().save(QString::fromStdString((folder / "about_box.png").string())));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(300, 120));
    });
    EXPECT_EQ(scriptText(u"showAbout"), "closed");
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBox, EscapeClosesItAndNoVersionLeavesTheTitleAlone)
{
    CComPtr<IDispatch> object = createThroughLoader(u"Omnivell.OmnivellAbout");
    CComQIPtr<IOmnivellAbout> about(object);
    ASSERT_TRUE(about);
    ASSERT_EQ(about->put_extensionTitle(CComBSTR(u"Korvane")), S_OK);
    ASSERT_EQ(about->put_iconPath(CComBSTR(u"Resources/Images/korvane.png")), S_OK);
    QWidget parent;
    parent.setGeometry(40, 30, 900, 700);
    parent.show();
    ASSERT_EQ(about->put_parentHandle(CHandleTable::instance().windowHandle(&parent)), S_OK);
    bool seen = false;
    whenTheBoxIsUp([&](QWidget* box) {
        seen = true;
        EXPECT_EQ(box->property("titleLine").toString().toStdString(), "Korvane");
        EXPECT_LE((box->geometry().center() - parent.frameGeometry().center()).manhattanLength(), 2)
            << "centred over its parent";
        QTest::keyPress(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible()) << "the press alone does not close it";
        QTest::keyRelease(box, Qt::Key_Escape);
    });
    EXPECT_EQ(about->show(), S_OK);
    EXPECT_TRUE(seen);
    // a null string clears a value
    EXPECT_EQ(about->put_extensionTitle(nullptr), S_OK);
}

TEST_F(AboutBox, WithoutItsDataTheBoxKeepsItsDesignedSize)
{
    AboutBoxData data;
    data.programFolder = m_scratch.path(); // holds none of the box's files
    data.iconFile = m_scratch / "missing.png";
    data.title = QStringLiteral("Korvane");
    data.version = QStringLiteral("2.0");
    CAboutDialog box(data, nullptr);
    EXPECT_FALSE(box.hasBackground());
    EXPECT_FALSE(box.hasIcon());
    EXPECT_TRUE(box.noticeLine().isEmpty());
    EXPECT_GT(box.width(), 300);
    EXPECT_GT(box.height(), 150);
    EXPECT_EQ(CAboutDialog::s_titleLine(QStringLiteral("Korvane"), QStringLiteral("1.0.1.22")).toStdString(),
              "Korvane - 1.0.1.22");
    EXPECT_EQ(COmnivellAbout::s_language(), "English");
}
