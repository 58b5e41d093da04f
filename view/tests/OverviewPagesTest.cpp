// The drive and folder overview pages driven with values: screenshots of the
// cases that matter, shares that never leave 0..100 %, the label layout with
// a wider translation, the tool links, keys reaching their own frame.
#include "CAutoBar.h"
#include "CHorizontalBar.h"
#include "CLinkElement.h"
#include "COverviewDrive.h"
#include "COverviewFolder.h"
#include "CPieElement.h"
#include "IPublicEvents.h"
#include "ViewTestSupport.h"

#include <CKVUtils.h>
#include <CSharedObjectPtr.h>
#include <ITranslateInterface.h>
#include <Registry.h>
#include <SystemTools.h>
#include <Volumes.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

// Gives null when the element found under name is not a T. Apart from the link tests that assert
// their pointers, callers use the result directly, so a renamed or retyped page element crashes
// the test instead of failing an expectation.
template <class T>
T* element(CViewWindow& page, const char* name) {
    return dynamic_cast<T*>(page.getUIElements()->find(name));
}

// Reaches elements by their place in the page, for labels the tests don't look up by name. The
// indexes used below (2, 3, 4 and 9 on the drive page, 5 on the folder page) follow the order in
// which the page holds its elements, so an element inserted before them shifts them all.
CTextElement* textAt(CViewWindow& page, unsigned index) {
    return dynamic_cast<CTextElement*>(page.getUIElements()->getAt(index));
}

// A page as the results view makes it: created hidden in a parent, then shown at a size.
template <class Page>
struct CShownPage {
    // The default size holds the drive page's minimum content of 540 x 140; the scrolling test
    // passes a smaller one on purpose. The parent is shown last, when the page already exists
    // inside it.
    explicit CShownPage(int width = 560, int height = 160) {
        parent.resize(width, height);
        page.create(&parent, CRect(0, 0, width, height), true);
        parent.show();
    }
    QImage render() { return renderWidget(page); }
    // Declared before page so that page is destroyed first. A Qt parent deletes the children it
    // still has, and page is a member, not a heap object.
    QWidget parent;
    Page page;
};

// A translation table as the program's would answer the page labels.
class CFakeTranslator : public ITranslateInterface {
public:
    // Looks up the id between the first '[' and the first ']', or the whole key when there is no
    // such pair. For "a[ID_X]b" open is 1 and close is 6, so Mid(2, 4) gives "ID_X". An id without
    // an entry is returned as the text, which makes a missing label visible in a screenshot.
    CString translate(const CString& key) override {
        const int open = key.Find('[');
        const int close = key.Find(']');
        const CString id = open >= 0 && open < close ? key.Mid(open + 1, close - open - 1) : key;
        const auto found = m_texts.find(id);
        return found == m_texts.end() ? id : found->second;
    }
    std::map<CString, CString> m_texts = {
        {"ID_OVERVIEW_DRIVE_SIZE", "Size:"},          {"ID_OVERVIEW_DRIVE_FREE", "Free:"},
        {"ID_OVERVIEW_DRIVE_USAGE", "Usage:"},        {"ID_OVERVIEW_DRIVE_FOLDERS", "Folders:"},
        {"ID_OVERVIEW_DRIVE_FILES", "Files:"},        {"ID_OVERVIEW_DRIVE_AVG", "Avg File Size:"},
        {"ID_OVERVIEW_DRIVE_CLEANUP", "Cleanup"},     {"ID_OVERVIEW_DRIVE_TOOLS", "Tools"},
        {"ID_OVERVIEW_FOLDER_DISK_COMP", "Folder to disk comparison"},
        {"ID_OVERVIEW_THIS_FOLDER", "This Folder"},   {"ID_OVERVIEW_OTHER_FOLDERS", "Other Folders"},
        {"ID_OVERVIEW_FREE_SPACE", "Free Space"},     {"ID_OVERVIEW_SUBFOLDERS", "Subfolders:"},
        {"ID_OVERVIEW_FILES", "Files:"},              {"ID_OVERVIEW_AVG_FILE_SIZE", "Avg File Size:"},
        {"ID_OVERVIEW_FOLDER_SUMMARY", "Folder Summary"},
    };
};

// English numbers and labels, published for the process as the program would.
class CEnglishNumbers : public ::testing::Test {
protected:
    // The application has to exist before any widget is made. The number locale is fixed because
    // the tests compare formatted texts such as "48,123" and "19.0", which would otherwise depend
    // on the machine's settings.
    void SetUp() override {
        ensureViewApplication();
        CKVUtils::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        publish(m_english);
    }
    // Both settings hold for the whole process, so they are undone here, or later tests would
    // inherit the fake labels and the English number format.
    void TearDown() override {
        m_published.reset();
        CKVUtils::setNumberLocale(std::nullopt);
    }
    void publish(CFakeTranslator& translator) {
        m_published.reset(); // the first publisher of a name wins: withdraw the previous one
        m_published = std::make_unique<CSharedObjectPtr>(static_cast<ITranslateInterface*>(&translator), kSharedTranslationName);
        // Proves that this translator is the one the pages will get, and not one published earlier
        // under the same name. A failed ASSERT leaves only publish, not the test that called it.
        ASSERT_EQ(getSharedTranslation(), &translator);
    }

    // Declared before m_published, so the publication that points at this table is destroyed
    // before it.
    CFakeTranslator m_english;
    std::unique_ptr<CSharedObjectPtr> m_published;
};

double percentOf(const CString& text) {
    // "(12.3%)"
    return QString::fromUtf8(text.GetString()).remove('(').remove(')').remove('%').remove(',').toDouble();
}

} // namespace

using OverviewPagesTest = CEnglishNumbers;

// Runs on whatever volumes the machine has, so the caption and the usage are compared with figures
// from the same volume table, while the counts and the average size are fixed.
TEST_F(OverviewPagesTest, DrivePageOfARealVolume) {
    const std::shared_ptr<CVolumeTable> table = CVolumeTable::defaultTable();
    const std::vector<CVolumeInfo> volumes = table->listVolumes();
    ASSERT_FALSE(volumes.empty());
    const CVolumeInfo& volume = volumes.front();
    const std::optional<CDiskSpace> space = table->diskSpace(volume.rootPath);
    ASSERT_TRUE(space);
    CShownPage<COverviewDrive> shown;
    // The last value is the average file size in bytes: 19456 / 1024 = 19.0, shown as the number
    // and its unit "KB" in two separate elements.
    shown.page.setValues(volume.displayName, volume.rootPath, space->totalBytes, space->freeBytes, 48'123, 2'012, 19'456);
    shown.render();
    EXPECT_EQ(element<CTextElement>(shown.page, "Drive_caption")->getText(), volume.displayName);
    // A volume that reports a size of 0 counts as unused, which also avoids dividing by zero.
    const double used = space->totalBytes ? 1.0 - double(space->freeBytes) / double(space->totalBytes) : 0.0;
    EXPECT_NEAR(element<CHorizontalBar>(shown.page, "Usage_element")->getFraction(), used, 1e-6);
    EXPECT_EQ(element<CTextElement>(shown.page, "Number_files")->getText(), "48,123");
    EXPECT_EQ(element<CTextElement>(shown.page, "Average_size")->getText(), "19.0");
    EXPECT_EQ(element<CTextElement>(shown.page, "Average_size_postfix")->getText(), "KB");
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_drive_real_volume"));
}

TEST_F(OverviewPagesTest, DrivePageWithFreeSpaceAboveTheSize) {
    CShownPage<COverviewDrive> shown;
    shown.page.setValues("Odd (/mnt/odd)", "/", 100 * kGiB, 250 * kGiB, 10, 2, 1000);
    shown.render();
    // Unlimited, the share would be 1 - 250/100 = -1.5. The bar has to stop at 0, while the text
    // for the free space still shows the figure as it was given.
    EXPECT_FLOAT_EQ(element<CHorizontalBar>(shown.page, "Usage_element")->getFraction(), 0.0f);
    EXPECT_EQ(element<CTextElement>(shown.page, "Drive_free")->getText(), "250.0 GB");
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_drive_free_above_size"));
}

TEST_F(OverviewPagesTest, FolderPageWithTheSampleFigures) {
    CShownPage<COverviewFolder> shown;
    // The shares are taken of the three sizes together, 1 + 2 + 8 = 11 GiB: 1/11 is 9.1 %, 2/11 is
    // 18.2 % and 8/11 is 72.7 %. The average of 1954 bytes is 1.908 KB, shown as 1.9.
    shown.page.setValues(kGiB, 2 * kGiB, 8 * kGiB, 21'542, 1'345, 1'954);
    shown.render();
    EXPECT_EQ(element<CTextElement>(shown.page, "This_folder_size")->getText(), "1.0 GB");
    EXPECT_EQ(element<CTextElement>(shown.page, "Other_folders_size")->getText(), "2.0 GB");
    EXPECT_EQ(element<CTextElement>(shown.page, "Free_space_size")->getText(), "8.0 GB");
    EXPECT_EQ(element<CTextElement>(shown.page, "This_folder_perc")->getText(), "(9.1%)");
    EXPECT_EQ(element<CTextElement>(shown.page, "Other_folders_perc")->getText(), "(18.2%)");
    EXPECT_EQ(element<CTextElement>(shown.page, "Free_space_perc")->getText(), "(72.7%)");
    EXPECT_EQ(element<CTextElement>(shown.page, "Number_files")->getText(), "21,542");
    EXPECT_EQ(element<CTextElement>(shown.page, "Number_subfolders")->getText(), "1,345");
    EXPECT_EQ(element<CTextElement>(shown.page, "Avg_filesize")->getText(), "1.9");
    EXPECT_EQ(element<CTextElement>(shown.page, "Avg_filesize_postfix")->getText(), "KB");
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_folder_sample_values"));
}

TEST_F(OverviewPagesTest, FolderLargerThanTheUsedSpaceLeavesNoOtherSpace) {
    // a volume of 10 GiB with 8 GiB free, and a folder whose hard links add up to 5 GiB on disk
    const std::uint64_t other = COverviewFolder::otherUsedSpace(10 * kGiB, 8 * kGiB, 5 * kGiB);
    // Only 10 - 8 = 2 GiB are in use, less than the folder's 5 GiB. The unsigned difference would
    // wrap round to a huge number, so the result has to stop at 0. In the next call the folder has
    // 1 GiB and 2 - 1 = 1 GiB is left over.
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(COverviewFolder::otherUsedSpace(10 * kGiB, 8 * kGiB, kGiB), kGiB);
    EXPECT_EQ(COverviewFolder::otherUsedSpace(5 * kGiB, 8 * kGiB, 0), 0u); // free above the size
    CShownPage<COverviewFolder> shown;
    // With no other space the whole is 5 + 0 + 8 = 13 GiB, not the volume's 10 GiB, which is why
    // the folder gets 5/13 = 38.5 % and the free space 8/13 = 61.5 %.
    shown.page.setValues(5 * kGiB, other, 8 * kGiB, 120, 7, 44 * 1024 * 1024);
    shown.render();
    EXPECT_EQ(element<CTextElement>(shown.page, "Other_folders_size")->getText(), "0.0 B");
    EXPECT_EQ(element<CTextElement>(shown.page, "This_folder_perc")->getText(), "(38.5%)");
    EXPECT_EQ(element<CTextElement>(shown.page, "Other_folders_perc")->getText(), "(0.0%)");
    EXPECT_EQ(element<CTextElement>(shown.page, "Free_space_perc")->getText(), "(61.5%)");
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_folder_larger_than_used_space"));
}

TEST_F(OverviewPagesTest, PieOfNothingAndOfTheFolderAlone) {
    struct Case {
        std::uint64_t thisFolder, other, free;
        // Index of the pie part that has to fill the whole circle: 0 is this folder, 1 the other
        // folders and 2 the free space, in the order of the percentages.
        int filledPart;
        const char* percentages[3];
        const char* screenshot;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {"(0.0%)", "(0.0%)", "(0.0%)"}, "overview_folder_pie_0_0_0"},
        {1, 0, 0, 0, {"(100.0%)", "(0.0%)", "(0.0%)"}, "overview_folder_pie_1_0_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        CShownPage<COverviewFolder> shown;
        // Three pure colours for the parts and two light greys and whites for the rest let the
        // pixel test below tell which part was painted at a point.
        shown.page.setColors(makeColorRef(200, 0, 0), makeColorRef(0, 200, 0), makeColorRef(0, 0, 200),
                             makeColorRef(255, 255, 255), makeColorRef(230, 230, 230));
        shown.page.setValues(c.thisFolder, c.other, c.free, 0, 0, 0);
        const QImage image = shown.render();
        auto* pie = element<CPieElement>(shown.page, "Chart_pie");
        // With nothing to show, part 0 still sweeps the full 360 degrees, although its percentage
        // text says 0.0. The pie and the texts therefore treat a total of 0 differently.
        EXPECT_DOUBLE_EQ(pie->getSweepDegrees(c.filledPart), 360.0);
        EXPECT_DOUBLE_EQ(pie->getStartDegrees(0), 10.0);
        // the disc is one colour all round: the this-folder colour
        for (const QPoint p : {QPoint(70, 30), QPoint(105, 65), QPoint(70, 100), QPoint(35, 65)}) {
            // The four points lie 35 pixels above, right of, below and left of (70, 65), so a gap
            // or a second colour in any of these directions is noticed.
            const QRgb pixel = image.pixel(p);
            // Red has to lead by more than 60 rather than match exactly, which leaves room for
            // shading. White and grey fail, because their red and green are equal.
            EXPECT_GT(qRed(pixel), qGreen(pixel) + 60) << p.x() << "," << p.y();
            EXPECT_GT(qRed(pixel), qBlue(pixel) + 60) << p.x() << "," << p.y();
        }
        EXPECT_EQ(element<CTextElement>(shown.page, "This_folder_perc")->getText(), c.percentages[0]);
        EXPECT_EQ(element<CTextElement>(shown.page, "Other_folders_perc")->getText(), c.percentages[1]);
        EXPECT_EQ(element<CTextElement>(shown.page, "Free_space_perc")->getText(), c.percentages[2]);
        EXPECT_TRUE(saveViewScreenshot(shown.page, c.screenshot));
    }
}

TEST_F(OverviewPagesTest, APageNarrowerThanItsContentShowsBothBarsAndScrolls) {
    CShownPage<COverviewDrive> shown(300, 100);
    shown.page.setValues("Data (/media/data)", "/", 500 * kGiB, 120 * kGiB, 48'123, 2'012, 19'456);
    EXPECT_TRUE(shown.page.getHorzBar()->isVisible());
    EXPECT_TRUE(shown.page.getVertBar()->isVisible());
    shown.render();
    // the content area covers every text, also where the system font is wider than the page was drawn for
    const QSize content = shown.page.getContentSize();
    // The width is a lower bound, as it grows with the texts when the font is wide; the height is
    // fixed.
    EXPECT_GE(content.width(), 540);
    EXPECT_EQ(content.height(), 140);
    EXPECT_LE(element<CTextElement>(shown.page, "Average_size_postfix")->getTextRect(nullptr).right, content.width());
    shown.page.getHorzBar()->setPos(1000);
    shown.page.getVertBar()->setPos(2000);
    const CRect client = shown.page.getPaintClientRect();
    // The bar positions run from 0 to 2000 and are scaled to the hidden part of the content. With
    // a content width of 540 and, say, 280 visible, position 1000 gives an offset of (540 - 280) /
    // 2 = 130 and position 2000 gives 260. The vertical bar is already at its end here.
    EXPECT_EQ(shown.page.getScrollOffset(), QPoint((content.width() - client.Width()) / 2, 140 - client.Height()));
    shown.page.getHorzBar()->setPos(2000); // the far corner: the average's unit in full view
    EXPECT_EQ(shown.page.getScrollOffset(), QPoint(content.width() - client.Width(), 140 - client.Height()));
    shown.render();
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_drive_narrow_both_scroll_bars"));
}

TEST_F(OverviewPagesTest, NoShareEverLeavesZeroToHundredPercent) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t a, b, c;
    };
    // The large values make a plain 64-bit sum wrap. {max - 1, 2, 3} would add up to 3 and give a
    // share far above 1, {1, max, 0} would add up to 0 and divide by zero, and {max, max, max}
    // would add up to max - 2, with three shares of about 1 each. The last passes the single
    // limits, so the sum of the shares is checked too.
    const Case folderCases[] = {{0, 0, 0}, {max, max, max}, {max, 0, 0}, {1, max, 0}, {0, 0, 1}, {max - 1, 2, 3}};
    CShownPage<COverviewFolder> folder;
    for (const Case& c : folderCases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        folder.page.setValues(c.a, c.b, c.c, 0, 0, 0);
        folder.render();
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(folder.page.getShare(i), 0.0);
            EXPECT_LE(folder.page.getShare(i), 1.0);
            sum += folder.page.getShare(i);
        }
        // Only an upper limit, with room for rounding: for three zeros the sum may be below 1, as
        // the percentages are then all 0.0.
        EXPECT_LE(sum, 1.0 + 1e-9);
        for (const char* name : {"This_folder_perc", "Other_folders_perc", "Free_space_perc"}) {
            const double percent = percentOf(element<CTextElement>(folder.page, name)->getText());
            EXPECT_GE(percent, 0.0) << name;
            EXPECT_LE(percent, 100.0) << name;
        }
        auto* pie = element<CPieElement>(folder.page, "Chart_pie");
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(pie->getSweepDegrees(i), 0.0);
            // The first part starts at 10 degrees, so a full turn ends at 370, not at 360.
            EXPECT_LE(pie->getStartDegrees(i) + pie->getSweepDegrees(i), 370.0 + 1e-9);
        }
    }
    // Here a is the size and b the free space; c is not used. Three cases have more free space
    // than size, among them {0, max} with a size of 0.
    const Case driveCases[] = {{0, 0, 0}, {0, max, 0}, {1, max, 0}, {max, 0, 0}, {max, max, 0}, {100, 250, 0}, {100, 25, 0}};
    CShownPage<COverviewDrive> drive;
    for (const Case& c : driveCases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        // The same extremes also go in as the counts and the average file size, so that formatting
        // them is exercised by the render as well.
        drive.page.setValues("x", "/", c.a, c.b, c.a, c.b, c.a);
        drive.render();
        const float fraction = element<CHorizontalBar>(drive.page, "Usage_element")->getFraction();
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
    }
    drive.page.setValues("x", "/", 100, 25, 0, 0, 0);
    EXPECT_DOUBLE_EQ(drive.page.getUsageFraction(), 0.75);
}

TEST_F(OverviewPagesTest, WithoutATranslatorTheLabelsKeepTheirPlaceholders) {
    // Withdrawn before the page is made. The texts then keep the built-in wording with its leading
    // '!', which tells them apart from the translated "Size:" and "Cleanup" of the fake table.
    m_published.reset();
    CShownPage<COverviewDrive> shown;
    EXPECT_EQ(textAt(shown.page, 2)->getText(), "!Size:");
    EXPECT_EQ(element<CLinkElement>(shown.page, "Cleanup_link")->getText(), "!Cleanup");
}

TEST_F(OverviewPagesTest, AWiderTranslatedLabelMovesTheValueColumns) {
    // drive page: element 2 is the size label, 9 the folders label
    CShownPage<COverviewDrive> plain;
    // This page is made and rendered while the English table is published, and is measured again
    // after the wide one has replaced it. The comparison below needs it to keep its English
    // labels.
    plain.page.setValues("Data (/data)", "/", 500 * kGiB, 120 * kGiB, 48'123, 2'012, 19'456);
    plain.render();
    CFakeTranslator wide;
    // The new table starts with all the English texts, so only these two labels get wider and any
    // movement comes from them.
    wide.m_texts["ID_OVERVIEW_DRIVE_SIZE"] = "Total capacity of the volume:";
    wide.m_texts["ID_OVERVIEW_THIS_FOLDER"] = "The folder you analysed:";
    publish(wide);
    CShownPage<COverviewDrive> translated;
    translated.page.setValues("Data (/data)", "/", 500 * kGiB, 120 * kGiB, 48'123, 2'012, 19'456);
    translated.render();

    for (CShownPage<COverviewDrive>* shown : {&plain, &translated}) {
        COverviewDrive& page = shown->page;
        LONG widestLeft = 0;
        for (unsigned i : {2u, 3u, 4u})
            widestLeft = std::max(widestLeft, textAt(page, i)->getTextRect(nullptr).right);
        const CRect size = element<CTextElement>(page, "Drive_size")->getRect();
        // The value column starts 20 pixels after the longest of the three left labels and the
        // folders label 200 after it. If the longest label ended at 60, they would start at 80 and
        // 260.
        EXPECT_EQ(size.left, widestLeft + 20);
        EXPECT_EQ(element<CTextElement>(page, "Drive_free")->getRect().left, widestLeft + 20);
        EXPECT_EQ(element<CHorizontalBar>(page, "Usage_element")->getRect().left, widestLeft + 20);
        EXPECT_EQ(textAt(page, 9)->getRect().left, widestLeft + 200);
        // the value texts hug the column's right edge
        EXPECT_EQ(element<CTextElement>(page, "Drive_size")->getTextRect(nullptr).right,
                  element<CTextElement>(page, "Drive_free")->getTextRect(nullptr).right);
    }
    const LONG moved = element<CTextElement>(translated.page, "Drive_size")->getRect().left -
                       element<CTextElement>(plain.page, "Drive_size")->getRect().left;
    // The widest label is a different one on each page: element 4 in English, element 2 with the
    // long translation. The columns have to move by the distance between the right edges of these
    // two, not by the growth of the size label alone.
    EXPECT_EQ(moved, textAt(translated.page, 2)->getTextRect(nullptr).right - textAt(plain.page, 4)->getTextRect(nullptr).right);
    EXPECT_GT(moved, 0);
    EXPECT_EQ(textAt(translated.page, 9)->getRect().left - textAt(plain.page, 9)->getRect().left, moved);
    EXPECT_TRUE(saveViewScreenshot(translated.page, "overview_drive_wide_translated_label"));

    // folder page: a wider "this folder" label moves the sizes, the percentages and the right-hand block
    CShownPage<COverviewFolder> folder;
    folder.page.setValues(kGiB, 2 * kGiB, 8 * kGiB, 21'542, 1'345, 1'954);
    folder.render();
    const CRect label = textAt(folder.page, 5)->getTextRect(nullptr);
    EXPECT_EQ(element<CTextElement>(folder.page, "This_folder_size")->getRect().left, label.right + 10);
    // The percentages stand in one column behind the widest of the three sizes, so the row of the
    // free space is measured against all three and not just against its own size.
    const LONG widestSize = std::max({element<CTextElement>(folder.page, "This_folder_size")->getTextRect(nullptr).right,
                                      element<CTextElement>(folder.page, "Other_folders_size")->getTextRect(nullptr).right,
                                      element<CTextElement>(folder.page, "Free_space_size")->getTextRect(nullptr).right});
    EXPECT_EQ(element<CTextElement>(folder.page, "Free_space_perc")->getTextRect(nullptr).left, widestSize + 5);
    EXPECT_EQ(element<CTextElement>(folder.page, "Free_space_perc")->getTextRect(nullptr).top, 90);
    EXPECT_TRUE(saveViewScreenshot(folder.page, "overview_folder_wide_translated_label"));
}

namespace {

class CRecordingRunner : public ISystemToolRunner {
public:
    // Stands in for the real runner through setToolRunner: no program is started, and returning
    // true lets the page take the call as successful.
    bool run(const std::vector<std::string>& argv) override {
        m_calls.push_back(argv);
        return true;
    }
    // One entry for each run, in click order; its first string is the program and the others are
    // its arguments.
    std::vector<std::vector<std::string>> m_calls;
};

// A fixture volume table: "/" and a read-only volume mounted on an existing folder.
class CFakeVolumes : public IVolumeSource {
public:
    explicit CFakeVolumes(std::string readOnly) : m_readOnly(std::move(readOnly)) {}
    // Text in the format of Linux mountinfo, where a space in a mount point is written as the
    // octal escape \040: "/tmp/cd rom" becomes "/tmp/cd\040rom". Left unescaped, the space would
    // end the mount point field early. The second volume is mounted with the option ro.
    std::optional<std::string> mountInfoText() const override {
        std::string escaped;
        for (char c : m_readOnly)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / " + escaped + " ro - ext4 /dev/sdb1 ro\n";
    }
    std::optional<CVfsStats> statVfs(const std::string& path) const override {
        if (path == "/")
            return CVfsStats{1000, 500, 4096, false};
        // m_readOnly holds the path without a trailing slash, so a lookup spelled with one gets no
        // figures.
        if (path == m_readOnly)
            return CVfsStats{1000, 0, 2048, true};
        return std::nullopt;
    }
    std::string m_readOnly;
    std::optional<CBlockDeviceInfo> blockDevice(const std::string&) const override { return std::nullopt; }
    std::string volumeLabel(const std::string&) const override { return {}; }
};

class ToolLinksTest : public CEnglishNumbers {
protected:
    void SetUp() override {
        CEnglishNumbers::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A null array means that the variable was not set, which differs from set but empty.
        // TearDown uses this to choose between removing the variable and restoring its value.
        m_oldRegistry = qgetenv("KORVANE_REGISTRY_DIR");
        // Set before the first setTool, so that the tool commands go to a registry folder inside
        // the temporary directory.
        qputenv("KORVANE_REGISTRY_DIR", (m_dir.path() + "/reg").toUtf8());
        m_readOnlyRoot = m_dir.path() + "/cd rom";
        ASSERT_TRUE(QDir().mkpath(m_readOnlyRoot));
        m_previousTable = CVolumeTable::setDefaultTable(
            std::make_shared<CVolumeTable>(std::make_shared<CFakeVolumes>(m_readOnlyRoot.toStdString())));
        // Added only after the fake volumes took the path without the slash. From here on it is
        // the drive root as the page receives it.
        m_readOnlyRoot += "/";
        m_program = m_dir.path() + "/tool";
        // The commands need a program that exists, since a link whose program is missing is
        // disabled. The content is irrelevant, as the recording runner doesn't start it.
        QFile program(m_program);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        CVolumeTable::setDefaultTable(m_previousTable);
        if (m_oldRegistry.isNull())
            qunsetenv("KORVANE_REGISTRY_DIR");
        else
            qputenv("KORVANE_REGISTRY_DIR", m_oldRegistry);
        CEnglishNumbers::TearDown();
    }
    // Writes the command line of one tool, where %p stands for the drive root, and replaces an
    // earlier one of the same name. The tests call it before setValues.
    void setTool(const char* name, const QString& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane\\Tools", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  0);
        const QByteArray bytes = text.toUtf8();
        // The size counts the closing zero byte that REG_SZ data carries and that QByteArray keeps
        // behind its content, so an empty command is stored as one byte.
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.constData()), DWORD(bytes.size() + 1)), 0);
        RegCloseKey(key);
    }
    // Clicks the middle of a link's text, as the user would.
    static void clickLink(CViewWindow& page, CLinkElement* link) {
        // The text rectangle is in content coordinates and the mouse event in widget coordinates,
        // hence the subtracted scroll offset: a text from 100 to 160, scrolled by 20, is clicked
        // at x = 130 - 20 = 110. The page must have been rendered before, or the link has no place
        // yet.
        const CRect r = link->getTextRect(nullptr);
        const QPoint point = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) - page.getScrollOffset();
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, point);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldRegistry;
    std::shared_ptr<CVolumeTable> m_previousTable;
    QString m_program;
    QString m_readOnlyRoot;
    // The pages get a pointer to it. As a member of the fixture it outlives the pages, which are
    // local to the test bodies.
    CRecordingRunner m_runner;
};

} // namespace

TEST_F(ToolLinksTest, LinksRunTheirToolWithTheDriveRootAsOneArgument) {
    // The two commands cover both forms: a quoted program with %p as an argument of its own, and
    // an unquoted one with %p inside an argument, which becomes "--drive=/".
    setTool("DiskCleanup", "\"" + m_program + "\" --clean %p");
    setTool("DriveTools", m_program + " --drive=%p");
    CShownPage<COverviewDrive> shown;
    shown.page.setToolRunner(&m_runner);
    shown.page.setValues("/", "/", 1000 * 4096, 500 * 4096, 1, 1, 1);
    shown.render(); // the links find their places at the first paint
    auto* cleanup = element<CLinkElement>(shown.page, "Cleanup_link");
    // The tools link is taken as the last element of the page. An element added behind it would
    // make this cast give null or another link.
    auto* tools = dynamic_cast<CLinkElement*>(shown.page.getUIElements()->getAt(shown.page.getUIElements()->getCount() - 1));
    ASSERT_TRUE(cleanup && tools);
    EXPECT_FALSE(cleanup->isDisabled());
    EXPECT_FALSE(tools->isDisabled());
    clickLink(shown.page, cleanup);
    clickLink(shown.page, tools);
    ASSERT_EQ(m_runner.m_calls.size(), 2u);
    EXPECT_EQ(m_runner.m_calls[0], (std::vector<std::string>{m_program.toStdString(), "--clean", "/"}));
    EXPECT_EQ(m_runner.m_calls[1], (std::vector<std::string>{m_program.toStdString(), "--drive=/"}));
    EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_drive_tool_links"));
}

TEST_F(ToolLinksTest, ADisabledLinkDoesNothing) {
    setTool("DiskCleanup", m_program + " %p");
    setTool("DriveTools", m_program + " %p");
    {
        // a write-protected drive: no clean-up, the tools stay
        CShownPage<COverviewDrive> shown;
        shown.page.setToolRunner(&m_runner);
        shown.page.setValues("cd rom", m_readOnlyRoot.toStdString(), 1000 * 2048, 0, 1, 1, 1);
        shown.render();
        auto* cleanup = element<CLinkElement>(shown.page, "Cleanup_link");
        EXPECT_TRUE(cleanup->isDisabled());
        clickLink(shown.page, cleanup);
        EXPECT_TRUE(m_runner.m_calls.empty());
        auto* tools = dynamic_cast<CLinkElement*>(shown.page.getUIElements()->getAt(shown.page.getUIElements()->getCount() - 1));
        clickLink(shown.page, tools);
        ASSERT_EQ(m_runner.m_calls.size(), 1u);
        // The root contains a space and %p is not quoted in the command, yet it arrives as one
        // argument. The command has to be split before the root is put in, not after.
        EXPECT_EQ(m_runner.m_calls[0], (std::vector<std::string>{m_program.toStdString(), m_readOnlyRoot.toStdString()}));
        EXPECT_TRUE(saveViewScreenshot(shown.page, "overview_drive_write_protected"));
    }
    // The runner is shared by the blocks of this test, so the call recorded above would spoil the
    // checks for emptiness below.
    m_runner.m_calls.clear();
    {
        // tools that are not installed
        setTool("DiskCleanup", m_dir.path() + "/missing %p");
        setTool("DriveTools", "");
        CShownPage<COverviewDrive> shown;
        shown.page.setToolRunner(&m_runner);
        shown.page.setValues("/", "/", 1000 * 4096, 500 * 4096, 1, 1, 1);
        shown.render();
        auto* cleanup = element<CLinkElement>(shown.page, "Cleanup_link");
        auto* tools = dynamic_cast<CLinkElement*>(shown.page.getUIElements()->getAt(shown.page.getUIElements()->getCount() - 1));
        EXPECT_TRUE(cleanup->isDisabled());
        EXPECT_TRUE(tools->isDisabled());
        clickLink(shown.page, cleanup);
        clickLink(shown.page, tools);
        EXPECT_TRUE(m_runner.m_calls.empty());
    }
    {
        // no drive set yet: the links are live but act on nothing
        CShownPage<COverviewDrive> shown;
        shown.page.setToolRunner(&m_runner);
        // Gives the clean-up link a usable command again, so that the empty drive root is the only
        // reason left for nothing to run.
        setTool("DiskCleanup", m_program + " %p");
        shown.page.setValues("", "", 0, 0, 0, 0, 0);
        shown.render();
        clickLink(shown.page, element<CLinkElement>(shown.page, "Cleanup_link"));
        EXPECT_TRUE(m_runner.m_calls.empty());
    }
}

namespace {

class CRecordingEvents : public IPublicEvents {
public:
    void navigate(const CString&) override {}
    void navigateBack() override {}
    void navigateFolderUp() override {}
    void navigateForward() override {}
    void refresh() override {}
    void renavigate() override {}
    void cancelAnalysis() override {}
    void nextPage() override {}
    void previousPage() override {}
    void toggleLargestPage() override {}
    // The only event the test looks at. It keeps the bare key code and returns true to report the
    // key as handled.
    bool onKeyDown(UINT key) override {
        m_keys.push_back(key);
        return true;
    }
    std::vector<UINT> m_keys;
};

} // namespace

TEST_F(OverviewPagesTest, KeysReachThePublicEventsOfThePagesOwnFrame) {
    CRecordingEvents first, second, published;
    // Published for the whole process, this is the receiver for pages whose frame has no events of
    // its own, such as page3 in outside.
    CSharedObjectPtr publication(static_cast<IPublicEvents*>(&published), kPublicEventsName);
    QWidget frame1, frame2, outside;
    setWindowPublicEvents(&frame1, &first);
    setWindowPublicEvents(&frame2, &second);
    // Declared after the frames, so the pages are destroyed before the widgets they were created
    // in.
    COverviewDrive page1, page2;
    COverviewFolder page3;
    page1.create(&frame1, CRect(0, 0, 300, 100), true);
    page2.create(&frame2, CRect(0, 0, 300, 100), true);
    page3.create(&outside, CRect(0, 0, 300, 100), true);
    // The second page gets its key first, so the result can't come from the order in which the
    // frames were marked or the pages were made.
    QTest::keyClick(&page2, Qt::Key_F5);
    QTest::keyClick(&page1, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(&page1, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(&page3, Qt::Key_Escape);
    QTest::keyClick(&page3, Qt::Key_R, Qt::ControlModifier);
    // The recorded numbers are Windows virtual key codes: 116 is F5, 37 the left arrow, 9 Tab, 27
    // Escape and 82 the letter R. Alt and Ctrl don't show in them, so Alt+Left is recorded as
    // plain 37.
    EXPECT_EQ(second.m_keys, (std::vector<UINT>{116}));
    EXPECT_EQ(first.m_keys, (std::vector<UINT>{37, 9}));
    EXPECT_EQ(published.m_keys, (std::vector<UINT>{27, 82}));
    setWindowPublicEvents(&frame1, nullptr);
    QTest::keyClick(&page1, Qt::Key_Backspace);
    EXPECT_EQ(published.m_keys.back(), 8u); // an unmarked frame falls back to the published object
}
