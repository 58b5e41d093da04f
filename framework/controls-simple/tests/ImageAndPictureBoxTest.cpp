// Images and picture boxes through the engine offscreen: the image's Src
// cases over a small fixture folder (a PNG, an upper-case ".ICO", a name found
// only under the engine's "Resources", missing files, associated icons, the
// shield), its source events, drawing with the shield over a picture, and
// picture boxes that follow their image and let go of it before their canvas goes.
#include "SimpleControlTestSupport.h"

#include <framework/controls-simple/CDImage.h>
#include <framework/controls-simple/SimpleControlSupport.h>

#include <IconHandle.h>
#include <com/EventSink.h>
#include <gdi/CDC.h>

#include <QImageWriter>
#include <QPainter>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace {

QImage s_filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class ImageTest : public SimpleControlTest {
protected:
    void SetUp() override
    {
        SimpleControlTest::SetUp();
        m_root = std::filesystem::path(dataFolder()) / "images";
        std::filesystem::create_directories(m_root / "Resources");
        ASSERT_TRUE(s_filled(100, 50, Qt::red).save(toQString((m_root / "pic.png").string()), "PNG"));
        ASSERT_TRUE(s_filled(64, 64, Qt::blue).save(toQString((m_root / "big.png").string()), "PNG"));
        ASSERT_TRUE(s_filled(10, 10, Qt::blue).save(toQString((m_root / "small.png").string()), "PNG"));
        ASSERT_TRUE(s_filled(24, 12, Qt::green).save(toQString((m_root / "Resources/only-here.png").string()), "PNG"));
        QImageWriter icon(toQString((m_root / "APP.ICO").string()), "ico");
        ASSERT_TRUE(icon.write(s_filled(32, 32, Qt::yellow))) << fromQString(icon.errorString());
        std::ofstream(m_root / "broken.png") << "not a picture";
    }
    std::string at(const char* name) const { return (m_root / name).string(); }
    HRESULT buildImages(const std::string& controls) { return build(controls, "", m_root.string() + "/"); }
    LONG imageWidth(const char16_t* name)
    {
        LONG value = -100;
        as<IDImage>(name)->get_ImageWidth(&value);
        return value;
    }
    LONG imageHeight(const char16_t* name)
    {
        LONG value = -100;
        as<IDImage>(name)->get_ImageHeight(&value);
        return value;
    }
    std::string src(const char16_t* name)
    {
        CComBSTR value;
        as<IDImage>(name)->get_Src(&value);
        return KvBstrToUtf8(value);
    }
    // The image drawn with DrawEx at x, y onto a white surface.
    QImage drawn(const char16_t* name, int width, int height, int x = 0, int y = 0)
    {
        QImage surface = s_filled(width, height, Qt::white);
        QPainter painter(&surface);
        CDC dc(painter);
        const KvSimple::DeviceContextToken token(dc);
        EXPECT_EQ(as<IDImage>(name)->DrawEx(token.token(), x, y), S_OK);
        painter.end();
        return surface;
    }
    // Counts the image's OnChangeSource events from now on.
    std::shared_ptr<int> countChanges(const char16_t* name)
    {
        auto count = std::make_shared<int>(0);
        CComPtr<IConnectionPointContainer> container;
        CComPtr<IConnectionPoint> point;
        CComObject<CKvEventSink>* sink = nullptr;
        if (FAILED(as<IDImage>(name).QueryInterface(&container.p)) ||
            FAILED(container->FindConnectionPoint(DIID__IImageEvents, &point)) ||
            FAILED(CComObject<CKvEventSink>::CreateInstance(&sink))) {
            ADD_FAILURE() << "no events";
            return count;
        }
        CComPtr<IUnknown> holder(static_cast<IDispatch*>(sink));
        sink->setHandler([count](DISPID id, VARIANT*, UINT) {
            if (id == kImageOnChangeSource)
                ++*count;
        });
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(holder, &cookie), S_OK);
        return count;
    }

    std::filesystem::path m_root;
};

TEST_F(ImageTest, SrcCasesOverTheFixtureFolder)
{
    struct Case {
        std::string attributes;
        LONG width, height;
        std::string src; // the path get Src reports
        HRESULT iconAnswer;
        bool icon;
    };
    const Case kCases[] = {
        {"Src=\"" + at("pic.png") + "\"", 100, 50, at("pic.png"), S_OK, true},
        // a bare name found only below the root's "Resources" folder
        {"Src=\"only-here.png\"", 24, 12, at("Resources/only-here.png"), S_OK, true},
        {"Src=\"/only-here.png\"", 24, 12, at("Resources/only-here.png"), S_OK, true},
        // an icon file, the extension in capitals, at the control's size, else its own
        {"Src=\"" + at("APP.ICO") + "\" Width=\"20\" Height=\"20\"", 20, 20, at("APP.ICO"), S_OK, true},
        {"Src=\"" + at("APP.ICO") + "\"", 32, 32, at("APP.ICO"), S_OK, true},
        // files that cannot be read: a picture draws nothing and measures 0; an icon keeps the control's size
        {"Src=\"missing.png\" Width=\"30\" Height=\"30\"", 0, 0, "missing.png", E_FAIL, false},
        {"Src=\"" + at("broken.png") + "\"", 0, 0, at("broken.png"), E_FAIL, false},
        {"Src=\"missing.ico\" Width=\"10\" Height=\"12\"", 10, 12, "missing.ico", S_OK, false},
        // the desktop's icon for a text file, though the file does not exist
        {"Src=\"notes.txt\" UseAssocIcon=\"true\"", 32, 32, "notes.txt", S_OK, true},
        // the shield: only 16, 24, 32 and 48 are sizes
        {"Src=\"Shield\" ShieldSize=\"24\"", 24, 24, "", S_OK, false},
        {"Src=\"shield\" ShieldSize=\"20\"", 16, 16, "", S_OK, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_EQ(buildImages("<Image Name=\"img\" " + c.attributes + "/>"), S_OK);
        ASSERT_TRUE(as<IDImage>(u"img"));
        EXPECT_EQ(imageWidth(u"img"), c.width);
        EXPECT_EQ(imageHeight(u"img"), c.height);
        EXPECT_EQ(src(u"img"), c.src);
        EXPECT_FALSE(widget(u"img")); // an image has no window
        LONG_PTR icon = -1;
        EXPECT_EQ(as<IDImage>(u"img")->get_Icon(&icon), c.iconAnswer);
        EXPECT_EQ(icon != 0, c.icon);
        if (icon)
            DestroyIcon(HICON(icon));
    }
}

TEST_F(ImageTest, PutSrcLoadsAndFiresOncePerChange)
{
    ASSERT_EQ(buildImages("<Image Name=\"img\" Src=\"" + at("pic.png") + "\"/>"), S_OK);
    const std::shared_ptr<int> changes = countChanges(u"img");
    CComPtr<IDImage> image = as<IDImage>(u"img");

    struct Case {
        const char16_t* value;
        LONG width, height;
        std::string src;
    };
    const Case kCases[] = {
        {u"only-here.png", 24, 12, at("Resources/only-here.png")},
        {u"missing.png", 0, 0, "missing.png"},
        // an icon that cannot be read leaves no bitmap at all: 16 x 16
        {u"missing.ico", 16, 16, "missing.ico"},
        {u"", 0, 0, ""},
    };
    int expected = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.value));
        EXPECT_EQ(image->put_Src(CComBSTR(c.value)), S_OK);
        EXPECT_EQ(*changes, ++expected);
        EXPECT_EQ(imageWidth(u"img"), c.width);
        EXPECT_EQ(imageHeight(u"img"), c.height);
        EXPECT_EQ(src(u"img"), c.src);
    }
    // an icon put later is read at the current image size
    image->put_ImageWidth(24);
    image->put_ImageHeight(24);
    image->put_Src(CComBSTR(utf8ToUtf16(at("APP.ICO"))));
    EXPECT_EQ(imageWidth(u"img"), 24);
    EXPECT_EQ(*changes, ++expected);

    // ShieldSize: a valid size fires once, any other not at all
    image->put_ShieldSize(32);
    EXPECT_EQ(*changes, ++expected);
    image->put_ShieldSize(33);
    EXPECT_EQ(*changes, expected);
    LONG size = 0;
    image->get_ShieldSize(&size);
    EXPECT_EQ(size, 32);
    // Shield changes no source: no event
    image->put_Shield(VARIANT_TRUE);
    EXPECT_EQ(*changes, expected);
}

TEST_F(ImageTest, SrcShieldLoadsTheShield)
{
    // an image that never had the shield loaded becomes the shield itself
    ASSERT_EQ(buildImages("<Image Name=\"img\" Src=\"" + at("pic.png") + "\" ShieldSize=\"24\"/>"), S_OK);
    as<IDImage>(u"img")->put_Src(CComBSTR(u"SHIELD"));
    EXPECT_EQ(imageWidth(u"img"), 24);
    EXPECT_EQ(imageHeight(u"img"), 24);
    const QImage picture = drawn(u"img", 40, 40, 5, 5);
    QImage expected = s_filled(40, 40, Qt::white);
    QPainter(&expected).drawPixmap(5, 5, CDImage::shieldPixmap(24));
    EXPECT_EQ(picture, expected);
}

TEST_F(ImageTest, ShieldOverAPictureStandsAtItsLowerLeftCornerInsideThePicture)
{
    struct Case {
        const char* file;
        int side;
        int shieldTop; // in the picture
    };
    // 64 - 16 - 1 = 47; a picture lower than the shield keeps it at its top
    for (const Case& c : {Case{"big.png", 64, 47}, Case{"small.png", 10, 0}}) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(buildImages("<Image Name=\"img\" Shield=\"true\" Src=\"" + at(c.file) + "\"/>"), S_OK);
        const QImage picture = drawn(u"img", 80, 80, 3, 4);
        QImage expected = s_filled(80, 80, Qt::white);
        {
            QPainter painter(&expected);
            painter.drawImage(3, 4, s_filled(c.side, c.side, Qt::blue));
            painter.drawPixmap(3, 4 + c.shieldTop, CDImage::shieldPixmap(16));
        }
        EXPECT_EQ(picture, expected);
    }
    // DrawImageEx scales the picture into its rectangle, the shield at that rectangle's lower left
    QImage surface = s_filled(80, 80, Qt::white);
    {
        QPainter painter(&surface);
        CDC dc(painter);
        const KvSimple::DeviceContextToken token(dc);
        EXPECT_EQ(as<IDImage>(u"img")->DrawImageEx(token.token(), 10, 10, 40, 30), S_OK);
        EXPECT_EQ(as<IDImage>(u"img")->DrawImageEx(0, 0, 0, 10, 10), S_OK); // no device context: nothing
        EXPECT_EQ(as<IDImage>(u"img")->DrawEx(12345, 0, 0), S_OK);
    }
    EXPECT_EQ(surface.pixelColor(45, 12), QColor(Qt::blue));
    EXPECT_EQ(surface.pixelColor(9, 9), QColor(Qt::white));
    QImage shieldOnly = s_filled(16, 16, Qt::blue);
    QPainter(&shieldOnly).drawPixmap(0, 0, CDImage::shieldPixmap(16));
    EXPECT_EQ(surface.copy(10, 10 + 30 - 16 - 1, 16, 16), shieldOnly);
}

TEST_F(ImageTest, PictureBoxTakesItsImagesSizeAndFollowsItsSource)
{
    ASSERT_EQ(buildImages("<Image Name=\"img\" Src=\"" + at("pic.png") + "\"/>"
                          "<Image Name=\"other\" Src=\"" + at("big.png") + "\"/>"
                          "<PictureBox Name=\"box\" Image=\"img\"/>"
                          "<PictureBox Name=\"empty\" Image=\"nothing\" Width=\"30\" Height=\"40\"/>"),
              S_OK);
    CComPtr<IDPictureBox> box = as<IDPictureBox>(u"box");
    ASSERT_TRUE(box);
    EXPECT_EQ(width(u"box"), 100);
    EXPECT_EQ(height(u"box"), 50);
    QWidget* frame = widget(u"box");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(100, 50));
    const QPoint place = frame->pos(); // where the flow panel put it
    CComPtr<IDispatch> pic;
    ASSERT_EQ(box->get_Pic(&pic), S_OK);
    EXPECT_TRUE(pic.IsEqualObject(as<IDImage>(u"img")));
    // the frame shows the picture
    frame->window()->show();
    EXPECT_EQ(frame->grab().toImage().pixelColor(50, 25), QColor(Qt::red));

    // a new source resizes the box at its place
    as<IDImage>(u"img")->put_Src(CComBSTR(u"only-here.png"));
    EXPECT_EQ(frame->geometry(), QRect(place, QSize(24, 12)));
    EXPECT_EQ(width(u"box"), 24);
    EXPECT_EQ(frame->grab().toImage().pixelColor(5, 5), QColor(Qt::green));

    // another image; a name that is no image changes nothing
    box->put_Image(CComBSTR(u"other"));
    EXPECT_EQ(width(u"box"), 64);
    box->put_Image(CComBSTR(u"empty"));
    pic = nullptr;
    box->get_Pic(&pic);
    EXPECT_TRUE(pic.IsEqualObject(as<IDImage>(u"other")));
    as<IDImage>(u"img")->put_Src(CComBSTR(utf8ToUtf16(at("pic.png")))); // no longer hosted
    EXPECT_EQ(frame->geometry(), QRect(place, QSize(64, 64)));

    // a box whose image is no image control keeps its own size and hosts nothing
    EXPECT_EQ(width(u"empty"), 30);
    EXPECT_EQ(height(u"empty"), 40);
    pic = nullptr;
    EXPECT_EQ(as<IDPictureBox>(u"empty")->get_Pic(&pic), S_OK);
    EXPECT_FALSE(pic);

    control(u"box")->put_visible(VARIANT_FALSE);
    EXPECT_TRUE(frame->isHidden());
}

TEST_F(ImageTest, PictureBoxLetsGoOfItsImageBeforeItsCanvasGoes)
{
    ASSERT_EQ(buildImages("<Image Name=\"img\" Src=\"" + at("pic.png") + "\"/>"
                          "<PictureBox Name=\"box\" Image=\"img\"/>"),
              S_OK);
    CComPtr<IDImage> image = as<IDImage>(u"img");
    CComPtr<IDControl> box = control(u"box");
    // the box's events connection goes with its clean-up: the image outlives it and changes freely
    const std::shared_ptr<int> changes = countChanges(u"img");
    ASSERT_EQ(box->CleanUp(), S_OK);
    EXPECT_FALSE(widget(u"box"));
    EXPECT_EQ(image->put_Src(CComBSTR(u"only-here.png")), S_OK);
    EXPECT_EQ(*changes, 1);
    int boxWidth = 0;
    box->get_width(&boxWidth);
    EXPECT_EQ(boxWidth, 100); // no longer told
    CComPtr<IDispatch> pic;
    EXPECT_EQ(as<IDPictureBox>(u"box")->get_Pic(&pic), S_OK);
    EXPECT_FALSE(pic);
    EXPECT_EQ(drawn(u"img", 30, 20).pixelColor(5, 5), QColor(Qt::green));

    // a canvas destroyed with its window before the box cleans up: the image draws nowhere
    ASSERT_EQ(buildImages("<Image Name=\"img\" Src=\"" + at("pic.png") + "\"/>"
                          "<PictureBox Name=\"box\" Image=\"img\"/>"),
              S_OK);
    delete widget(u"box");
    EXPECT_EQ(as<IDImage>(u"img")->put_Src(CComBSTR(u"only-here.png")), S_OK);
    EXPECT_EQ(as<IDImage>(u"img")->DrawImage(0, 0), S_OK);
    EXPECT_EQ(control(u"box")->CleanUp(), S_OK);
    EXPECT_EQ(as<IDImage>(u"img")->put_Shield(VARIANT_TRUE), S_OK);
}
