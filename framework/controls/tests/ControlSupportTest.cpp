// The rich controls' shared helpers: colours from texts, resource paths
// below the dialog's root, text measuring, and the image loading helper.
#include "RichControlTestSupport.h"

#include <framework/controls/FennickControlSupport.h>
#include <framework/controls/LoadImageControl.h>

#include <IconHandle.h>

#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>

#include <filesystem>
#include <fstream>

using KvFennick::parseColor;

TEST(ParseColor, Cases)
{
    struct Case {
        const char* text;
        LONG expected;
    };
    const Case kCases[] = {
        {"red", 0x0000FF},
        {"RED", 0x0000FF},
        {"Blue", 0xFF0000},
        {"green", 0x00FF00},
        {"black", 0x000000},
        {"white", 0xFFFFFF},
        {"yellow", 0x00FFFF},
        {"magenta", 0xFF00FF},
        {"cyan", 0xFFFF00},
        {"RGB(255,128,0)", 0x0080FF},
        {"RGB(0,0,255)", 0xFF0000},
        {"RGB( 1, 2, 3)", 0x030201},
        {"RGB(300,0,0)", 0x0000FF},   // each component clamped to 0..255
        {"RGB(0,999,0)", 0x00FF00},
        {"RGB(-5,0,7)", 0x070000},    // a negative component is 0
        {"RGB(1,2)", 0},              // three components or black
        {"rgb(1,2,3)", 0},            // the function name as written
        {"#0080FF", 0xFF8000},
        {"#0000ff", 0xFF0000},
        {"#12345", 0x053412},         // up to two digits each: the last one has one
        {"#1234", 0},                 // three components or black
        {"-1", -1},
        {"-2", -2},
        {"-12", -1},                  // one digit is read
        {"-x", 0},
        {"navy", 0},
        {"", 0},
        {"redish", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColor(c.text), c.expected);
    }
}

class ResourcePathTest : public RichControlTest {
protected:
    void SetUp() override
    {
        RichControlTest::SetUp();
        m_root = std::filesystem::path(dataFolder()) / "dlg";
        std::filesystem::create_directories(m_root / "Resources" / "folder.png");
        std::filesystem::create_directories(m_root / "Resources" / "sub");
        std::ofstream(m_root / "Resources" / "a.png") << "png";
        std::ofstream(m_root / "Resources" / "sub" / "b.png") << "png";
        makeEngine();
    }
    void setRoot(const std::string& root) { ASSERT_EQ(m_engine->SetRootPath(CComBSTR(root)), S_OK); }
    // resolveResourcePath's answer and the path it gave ("<kept>" when out stayed as it was).
    std::pair<HRESULT, std::string> resolve(const std::u16string& name)
    {
        CComBSTR out(u"<kept>");
        const HRESULT hr = KvFennick::resolveResourcePath(m_engine, name, &out);
        return {hr, KvBstrToUtf8(out)};
    }
    std::filesystem::path m_root;
};

TEST_F(ResourcePathTest, FilesBelowTheRootsResourcesFolder)
{
    const std::string resources = (m_root / "Resources").string();
    setRoot(m_root.string() + "/");
    struct Case {
        std::u16string name;
        HRESULT expected;
        std::string path;
    };
    const Case kCases[] = {
        {u"a.png", S_OK, resources + "/a.png"},
        {u"/a.png", S_OK, resources + "/a.png"}, // one leading "/" of the name is skipped
        {u"sub/b.png", S_OK, resources + "/sub/b.png"},
        {u"missing.png", S_FALSE, "<kept>"},
        {u"folder.png", S_FALSE, "<kept>"}, // a folder is no resource
        {u"sub", S_FALSE, "<kept>"},
        {u"", S_FALSE, "<kept>"},
        {std::u16string(5000, u'x'), S_FALSE, "<kept>"}, // longer than a path may be
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.name).substr(0, 40));
        const auto [hr, path] = resolve(c.name);
        EXPECT_EQ(hr, c.expected);
        EXPECT_EQ(path, c.path);
    }
    // the root without its trailing "/" joins the same way
    setRoot(m_root.string());
    EXPECT_EQ(resolve(u"a.png"), std::make_pair(S_OK, resources + "/a.png"));
}

TEST_F(ResourcePathTest, NoEngineOrOutIsRefused)
{
    CComBSTR out;
    EXPECT_EQ(KvFennick::resolveResourcePath(nullptr, u"a.png", &out), E_POINTER);
    EXPECT_EQ(KvFennick::resolveResourcePath(m_engine, u"a.png", nullptr), E_POINTER);
}

TEST(MeasureText, EmptyTextNoWindowAndFonts)
{
    PaneronTestApplication();
    QWidget window;
    QFont big = window.font();
    big.setPointSize(big.pointSize() * 3);
    const QFontMetrics own(window.font()), large(big);
    using KvFennick::measureText;
    EXPECT_EQ(measureText(&window, nullptr, "").width, 0);
    EXPECT_EQ(measureText(&window, nullptr, "").height, 0);
    EXPECT_EQ(measureText(nullptr, &big, "Mg").width, 0);
    // the window's font without one of its own, plus one average character
    const KvSimple::TextSize plain = measureText(&window, nullptr, "Mg");
    EXPECT_EQ(plain.width, own.horizontalAdvance("Mg") + own.averageCharWidth());
    EXPECT_EQ(plain.height, own.height());
    const KvSimple::TextSize given = measureText(&window, &big, "Mg");
    EXPECT_EQ(given.width, large.horizontalAdvance("Mg") + large.averageCharWidth());
    EXPECT_GT(given.height, plain.height);
}

class LoadImageControlTest : public RichControlTest {
protected:
    void SetUp() override
    {
        RichControlTest::SetUp();
        m_root = std::filesystem::path(dataFolder()) / "pictures";
        std::filesystem::create_directories(m_root);
        QImage picture(12, 7, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(toQString(at("pic.png")), "PNG"));
        QImage square(32, 32, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        QImageWriter icon(toQString(at("app.ico")), "ico");
        ASSERT_TRUE(icon.write(square)) << fromQString(icon.errorString());
        std::ofstream(at("broken.png")) << "not a picture";
    }
    std::string at(const char* name) const { return (m_root / name).string(); }
    std::filesystem::path m_root;
};

TEST_F(LoadImageControlTest, ReferencesThatGiveNoImage)
{
    ASSERT_EQ(build("<CaptionBar Name=\"bar\" Text=\"Title\"/>"), S_OK);
    struct Case {
        CComVariant src;
        HRESULT expected;
    };
    const Case kCases[] = {
        {CComVariant(u""), S_FALSE},             // empty: no image
        {CComVariant(), S_FALSE},                // nothing converts to the empty text
        {CComVariant(u"nothing-here.png"), E_FAIL}, // neither a file nor a control name
        {CComVariant(u"bar"), E_NOINTERFACE},    // a control that is no image
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        IDImage* image = reinterpret_cast<IDImage*>(0x1); // cleared first
        EXPECT_EQ(KvFennick::loadImageControl(c.src, m_engine, &image, -1, -1), c.expected);
        EXPECT_EQ(image, nullptr);
    }
    IDImage* image = nullptr;
    EXPECT_EQ(KvFennick::loadImageControl(CComVariant(u"bar"), nullptr, &image, -1, -1), E_POINTER);
    EXPECT_EQ(KvFennick::loadImageControl(CComVariant(u"bar"), m_engine, nullptr, -1, -1), E_POINTER);
}

// A reference naming an image file: a new image control of the engine whose
// picture is the file's. A picture keeps the file's size whatever size is
// asked for; an icon is drawn at the size asked for (its own without one).
// A file that holds no picture still gives an image, as an image control
// whose Src names it does: it measures 0 x 0 and has no icon to give.
TEST_F(LoadImageControlTest, FileReferencesLoadThePicture)
{
    ASSERT_EQ(build("<CaptionBar Name=\"bar\" Text=\"Title\"/>"), S_OK);
    struct Case {
        const char* file;
        int askedWidth, askedHeight;
        LONG width, height;
        bool icon;
    };
    const Case kCases[] = {
        {"pic.png", -1, -1, 12, 7, true},
        {"pic.png", 16, 16, 12, 7, true}, // as the shortcut bar asks
        {"app.ico", -1, -1, 32, 32, true},
        {"app.ico", 16, 16, 16, 16, true},
        {"broken.png", -1, -1, 0, 0, false},
        {"broken.png", 16, 16, 0, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.askedWidth));
        const std::string path = at(c.file);
        CComPtr<IDImage> image;
        ASSERT_EQ(KvFennick::loadImageControl(CComVariant(CComBSTR(utf8ToUtf16(path))), m_engine, &image,
                                              c.askedWidth, c.askedHeight),
                  S_OK);
        ASSERT_TRUE(image);
        LONG width = -1, height = -1;
        EXPECT_EQ(image->get_ImageWidth(&width), S_OK);
        EXPECT_EQ(image->get_ImageHeight(&height), S_OK);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        CComBSTR src;
        EXPECT_EQ(image->get_Src(&src), S_OK);
        EXPECT_EQ(KvBstrToUtf8(src), path);
        LONG_PTR icon = 0;
        EXPECT_EQ(image->get_Icon(&icon), c.icon ? S_OK : E_FAIL);
        EXPECT_EQ(icon != 0, c.icon);
        if (icon)
            DestroyIcon(HICON(icon));
    }
    // a file that is not there is no file reference: no control of that name either
    IDImage* image = reinterpret_cast<IDImage*>(0x1);
    EXPECT_EQ(KvFennick::loadImageControl(CComVariant(CComBSTR(utf8ToUtf16(at("missing.png")))), m_engine, &image,
                                          -1, -1),
              E_FAIL);
    EXPECT_EQ(image, nullptr);
}
