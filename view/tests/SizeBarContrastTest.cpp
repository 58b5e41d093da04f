// The percentage inside a size bar stays readable: a table of palettes (the
// light default and the program's dark theme, normal and selected rows), bar
// colours (the default and the configuration's summary colours) and fractions,
// each meeting a contrast ratio of at least 4.5 against every colour under
// the text; a drawn cell in the dark theme; and the screenshot of the contents
// list with its size bars in the dark theme.
#include "CDiskReportView.h"
#include "CExtItemSize.h"
#include "CReportRecords.h"
#include "ViewTestSupport.h"

#include <CAnalyzeManager.h>
#include <CConfiguration.h>
#include <CKVUtils.h>
#include <CSharedObjectPtr.h>
#include <ITranslateInterface.h>
#include <ColorHLS.h>
#include <ViewHelpers.h>
#include <gdi/CDC.h>
#include <kit/CXTPResourceImages.h>

#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <fstream>

namespace {

// The application's palette and style while a test runs in the dark theme; restored after.
class CDarkTheme {
public:
    CDarkTheme() : m_palette(QApplication::palette()), m_style(QApplication::style()->name())
    {
        m_isApplied = CXTPResourceImages::instance().SetHandle("OFFICE2007BLACK.INI");
    }
    ~CDarkTheme()
    {
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }
    CDarkTheme(const CDarkTheme&) = delete;
    CDarkTheme& operator=(const CDarkTheme&) = delete;
    bool isApplied() const { return m_isApplied; }

private:
    QPalette m_palette;
    QString m_style;
    bool m_isApplied = false;
};

// The column captions as the program shows them.
class CColumnWords : public ITranslateInterface {
public:
    CString translate(const CString& key) override
    {
        for (const auto& [id, text] : {std::pair{"ID_REPORTVIEW_NAME_COLUMN", "Name"}, std::pair{"ID_REPORTVIEW_SIZE_COLUMN", "Size"},
                                       std::pair{"ID_REPORTVIEW_TYPE_COLUMN", "Type"},
                                       std::pair{"ID_REPORTVIEW_DATEMODIFIED_COLUMN", "Date Created"}})
            if (key.Find(id) >= 0)
                return text;
        return key;
    }
};

class SizeBarContrastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureViewApplication();
        CKVUtils::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { CKVUtils::setNumberLocale(std::nullopt); }
};

} // namespace

TEST_F(SizeBarContrastTest, InsidePercentagesMeetTheContrastRatioOnLightAndDarkPalettes)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    const QPalette light = fusion->standardPalette();
    QPalette dark;
    {
        CDarkTheme theme;
        ASSERT_TRUE(theme.isApplied());
        dark = QApplication::palette();
    }
    ASSERT_GT(dark.color(QPalette::Text).lightness(), 200) << "the dark theme writes light text";
    const struct {
        const char* name;
        QColor text;
    } palettes[] = {{"light", light.color(QPalette::Text)},
                    {"light selected", light.color(QPalette::HighlightedText)},
                    {"dark", dark.color(QPalette::Text)},
                    {"dark selected", dark.color(QPalette::HighlightedText)}};
    // the default bar and the summary colours (COLORREF 0x00bbggrr): green, rust, amber
    const COLORREF bars[] = {kDefaultBarColor, 0x264AB6, 0x39B0FE, 0x00D7FF};
    const double fractions[] = {0.02, 0.3, 0.7, 1.0};
    const CRect cell(0, 0, 200, 18);
    for (const auto& palette : palettes)
        for (const COLORREF bar : bars)
            for (const double fraction : fractions) {
                const CExtItemSize::CGeometry g =
                    CExtItemSize::computeGeometry(cell, fraction, false, CExtItemSize::valueWidth(), 0);
                const QColor barColour = colorRefToQColor(bar);
                const QColor lightColour = colorRefToQColor(setColorLuminance(bar, 0.95));
                const std::vector<QColor> under = CExtItemSize::colorsUnderPercent(g, 40, lightColour, barColour);
                const CExtItemSize::CPercentColors chosen = CExtItemSize::insidePercentColors(palette.text, under);
                // the text stands out from what is under it, or from the halo that rings it
                for (const QColor& colour : chosen.halo.isValid() ? std::vector<QColor>{chosen.halo} : under)
                    EXPECT_GE(CExtItemSize::contrastRatio(chosen.text, colour), 4.5)
                        << palette.name << " bar " << barColour.name().toStdString() << " fraction " << fraction
                        << " text " << chosen.text.name().toStdString() << " on " << colour.name().toStdString();
                if (fraction < 0.5) { // over the empty part only: no halo needed
                    EXPECT_FALSE(chosen.halo.isValid()) << palette.name << " " << barColour.name().toStdString();
                }
            }
    // the palette's own colour is kept where it reads well
    EXPECT_EQ(CExtItemSize::insidePercentColors(QColor(Qt::darkBlue), {QColor(Qt::white)}).text, QColor(Qt::darkBlue));
    // a gradient no single colour reads on gets a halo
    const CExtItemSize::CPercentColors rust =
        CExtItemSize::insidePercentColors(QColor(0xee, 0xee, 0xee), {QColor(250, 232, 226), QColor(182, 74, 38)});
    EXPECT_EQ(rust.text, QColor(Qt::black));
    EXPECT_EQ(rust.halo, QColor(Qt::white));
    EXPECT_NEAR(CExtItemSize::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(CExtItemSize::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

TEST_F(SizeBarContrastTest, ADarkThemeCellDrawsItsPercentageDarkOnTheLightBar)
{
    CDarkTheme theme;
    ASSERT_TRUE(theme.isApplied());
    CExtItemSize cell(5u << 20, 0.25, kDefaultBarColor);
    QImage image(240, 20, QImage::Format_RGB32);
    image.fill(QApplication::palette().color(QPalette::Base));
    {
        QPainter painter(&image);
        CXTPReportDrawArgs args;
        args.painter = &painter;
        args.rect = image.rect();
        ASSERT_TRUE(cell.Draw(args));
    }
    // the percentage sits right-aligned over the bar's empty (light) part: its strokes are dark
    const CExtItemSize::CGeometry g = CExtItemSize::computeGeometry(CRect(0, 0, 240, 20), 0.25, false,
                                                                     CExtItemSize::valueWidth(), 0);
    int darkPixels = 0, lightTextPixels = 0;
    for (int x = g.filled.right + 2; x < g.inner.right; ++x)
        for (int y = g.inner.top; y < g.inner.bottom; ++y) {
            const QColor pixel(image.pixel(x, y));
            darkPixels += pixel.lightness() < 90;
            lightTextPixels += pixel == QApplication::palette().color(QPalette::Text);
        }
    EXPECT_GT(darkPixels, 5) << "the percentage is drawn in a dark colour";
    EXPECT_EQ(lightTextPixels, 0) << "not in the dark theme's light text colour";
}

TEST_F(SizeBarContrastTest, ContentsListWithSizeBarsInTheDarkTheme)
{
    CDarkTheme theme;
    ASSERT_TRUE(theme.isApplied());
    CColumnWords words;
    const CSharedObjectPtr published(static_cast<ITranslateInterface*>(&words), kSharedTranslationName);
    QTemporaryDir dir;
    const std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Projects";
    const std::pair<const char*, std::size_t> entries[] = {
        {"video/holiday.mkv", 900000}, {"photos/beach.jpg", 420000}, {"photos/hill.png", 160000},
        {"notes.txt", 60000},         {"backup.tar", 240000},       {"src/main.cpp", 30000},
        {"readme.md", 8000}};
    for (const auto& [name, bytes] : entries) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << std::string(bytes, 'k');
    }
    CAnalyzeManager analysis;
    analysis.createAnalyze(CString(root.string() + "/"));
    CDiskReportView list;
    list.resize(720, 220);
    list.show();
    list.update(analysis, false);
    QApplication::processEvents();
    ASSERT_EQ(list.getReportControl()->GetRows()->GetCount(), 6); // three folders, three files
    EXPECT_TRUE(saveViewScreenshot(list, QStringLiteral("contents_size_bars_dark_theme")));
}
