// COverviewDrive: the elements of the drive page, their refresh and the two
// tool links.
//
// Choices made for this system: a drive is its root path; its icon comes from
// the icon theme by drive type; the clean-up link runs the "DiskCleanup"
// system tool and the tools link the "DriveTools" tool (SystemTools.h) with
// the root path as one argument; a link whose tool is not available is
// disabled, and the clean-up link also on a write-protected drive. The usage
// fraction is computed in floating point and kept within 0..1 (free space
// above the size shows an empty bar).
#include "COverviewDrive.h"

#include "CAlignTextToRight.h"
#include "CHorizontalBar.h"
#include "CIconElementForDrive.h"
#include "CLinkElement.h"
#include <CDriveCapacityFormat.h>

#include <CDrivesEnumeration.h>
#include <CKVUtils.h>
#include <SystemTools.h>

namespace {

// Starts the usage bar where the value column starts (CAlignTextToRight made both values' left edges equal).
class _CBarPos : public CViewWindow::CSimpleUIElement {
public:
    _CBarPos(CTextElement* size, CTextElement* free, CHorizontalBar* bar) : m_size(size), m_free(free), m_bar(bar) {}
    // Draws nothing; it uses its turn in the paint order to move the bar. It must run after the
    // values are aligned and before the bar paints. The bar keeps its width: with the values
    // starting at 110, a bar of 80..230 moves to 110..260.
    void paint(CDC*) override {
        const CRect bar = m_bar->getRect();
        const LONG left = std::min(m_size->getRect().left, m_free->getRect().left);
        m_bar->setRect(CRect(left, bar.top, left + bar.Width(), bar.bottom));
    }

private:
    CTextElement* m_size;
    CTextElement* m_free;
    CHorizontalBar* m_bar;
};

// Puts the links in the caption's row, after the caption.
class _CPosRight : public CViewWindow::CSimpleUIElement {
public:
    _CPosRight(CTextElement* anchor, CTextElement* first, CTextElement* second, int gap1, int gap2)
        : m_anchor(anchor), m_first(first), m_second(second), m_gap1(gap1), m_gap2(gap2) {}
    // Runs at paint time because the text widths can only be measured with a DC. With a caption
    // text ending at 120 and a gap of 20, the first link starts at 140.
    void paint(CDC* dc) override {
        place(m_first, m_anchor->getTextRect(dc).right + m_gap1);
        // Measured after the first link has moved, so the two calls cannot be exchanged. If that
        // link's text now ends at 190, a gap of 10 puts the second at 200.
        place(m_second, m_first->getTextRect(dc).right + m_gap2);
    }

private:
    // Shifts the rectangle without resizing it: 160..270 placed at 140 becomes 140..250, with top
    // and bottom unchanged.
    static void place(CTextElement* element, LONG left) {
        const CRect r = element->getRect();
        element->setRect(CRect(left, r.top, left + r.Width(), r.bottom));
    }
    CTextElement* m_anchor;
    CTextElement* m_first;
    CTextElement* m_second;
    int m_gap1;
    int m_gap2;
};

} // namespace

// Keeps the page's figures and colours apart from the elements that show them. The setters write
// the figures here and refresh copies them into the elements, so values can arrive before any
// element exists.
class COverviewDrive::CImp {
public:
    explicit CImp(COverviewDrive& page) : m_page(page) {}

    // Repeats the write-protection test that also disables the link in refresh, so the tool is not
    // started for such a drive whatever state the link is in. An empty root, meaning no drive is
    // set, does nothing.
    void runCleanup() {
        if (!m_root.IsEmpty() && !m_isWriteProtected)
            CSystemTools::run(SystemTool::DiskCleanup, m_root.str(), *m_runner);
    }
    void openTools() {
        if (!m_root.IsEmpty())
            CSystemTools::run(SystemTool::DriveTools, m_root.str(), *m_runner);
    }
    // Caches the answers so that refresh can read two flags instead of asking again. It runs on
    // new values and once more on registration.
    void checkTools() {
        m_isCleanupAvailable = CSystemTools::isAvailable(SystemTool::DiskCleanup);
        m_isToolsAvailable = CSystemTools::isAvailable(SystemTool::DriveTools);
    }

    COverviewDrive& m_page;
    std::uint64_t m_size = 0;
    std::uint64_t m_free = 0;
    std::uint64_t m_files = 0;
    std::uint64_t m_folders = 0;
    std::uint64_t m_average = 0;
    COLORREF m_backgroundTop = makeColorRef(255, 255, 255);
    COLORREF m_backgroundBottom = makeColorRef(230, 230, 230);
    COLORREF m_barColor = makeColorRef(70, 137, 102);
    CString m_caption;
    CString m_root;
    bool m_isWriteProtected = false;
    bool m_isCleanupAvailable = false;
    bool m_isToolsAvailable = false;
    CDriveCapacityFormat m_sizeFormat{true};
    // Must outlive its use by the links, since the page holds a plain pointer.
    ISystemToolRunner* m_runner = &defaultSystemToolRunner(); // not owned

    // the named elements, owned by the page's element list
    CIconElementForDrive* m_icon = nullptr;
    // The element; m_caption without the underscore is the text that refresh puts into it.
    CTextElement* m_caption_ = nullptr;
    CTextElement* m_driveSize = nullptr;
    CTextElement* m_driveFree = nullptr;
    CTextElement* m_numberFolders = nullptr;
    CTextElement* m_numberFiles = nullptr;
    CTextElement* m_averageSize = nullptr;
    CTextElement* m_averagePostfix = nullptr;
    CHorizontalBarEx* m_usage = nullptr;
    CLinkElement* m_cleanup = nullptr;
    CLinkElement* m_tools = nullptr;
};

COverviewDrive::COverviewDrive(QWidget* parent) : COverviewPage(parent), m_imp(std::make_unique<CImp>(*this)) {}

COverviewDrive::~COverviewDrive() {
    getUIElements()->removeAll(); // the elements point into m_imp's callbacks
}

void COverviewDrive::setValues(const CString& caption, const CString& root, std::uint64_t size, std::uint64_t free,
                               std::uint64_t files, std::uint64_t folders, std::uint64_t average) {
    m_imp->m_caption = caption;
    m_imp->m_root = root;
    m_imp->m_size = size;
    m_imp->m_free = free;
    m_imp->m_files = files;
    m_imp->m_folders = folders;
    m_imp->m_average = average;
    // The empty root is ruled out first, so the drive is queried only when one is set.
    m_imp->m_isWriteProtected = !root.IsEmpty() && IsDriveWriteProtected(root);
    m_imp->checkTools();
    // Comes last, when the figures and the flags derived from them are complete.
    valuesChanged();
}

void COverviewDrive::setColors(COLORREF backgroundTop, COLORREF backgroundBottom, COLORREF bar) {
    m_imp->m_backgroundTop = backgroundTop;
    m_imp->m_backgroundBottom = backgroundBottom;
    m_imp->m_barColor = bar;
    // The background is handed to the base page; the bar colour reaches its element in refresh.
    setPageBackground(backgroundTop, backgroundBottom);
    valuesChanged();
}

void COverviewDrive::setToolRunner(ISystemToolRunner* runner) {
    // Null goes back to the default runner, so m_runner is never null and the links can
    // dereference it unchecked.
    m_imp->m_runner = runner ? runner : &defaultSystemToolRunner();
}

double COverviewDrive::getUsageFraction() const {
    // Without a size there is no share to compute, and the drive counts as unused. Otherwise a
    // size of 500 with 125 free gives 1 - 0.25 = 0.75.
    if (m_imp->m_size == 0)
        return 0.0;
    return 1.0 - clampedShare(double(m_imp->m_free), double(m_imp->m_size));
}

// Works in two stages: create the elements as locals, then move them into the page's list. The
// placers need pointers to elements that are added after them, so those must exist beforehand.
// Moving a unique_ptr does not move its object, so the raw pointers handed out here stay valid
// while the list keeps the elements.
void COverviewDrive::registerAllElements() {
    CImp& d = *m_imp;
    // The placeholder stays as the text when no translation is found for the id.
    auto label = [this](const char* placeholder, const CRect& rect, const char* id) {
        auto text = std::make_unique<CTextElement>(false, placeholder, rect, false, false);
        if (const std::optional<CString> translated = translateLabel(id))
            text->setText(*translated);
        return text;
    };
    auto value = [](const char* placeholder, const CRect& rect) {
        return std::make_unique<CTextElement>(true, placeholder, rect, false, false);
    };
    auto link = [this](const char* placeholder, const CRect& rect, const char* id) {
        auto text = std::make_unique<CLinkElement>(placeholder, rect);
        if (const std::optional<CString> translated = translateLabel(id))
            text->setText(*translated);
        return text;
    };

    // made first, added below in the order they must run: a placer before what it places
    auto icon = std::make_unique<CIconElementForDrive>(QPoint(20, 20));
    auto caption = std::make_unique<CTextElement>(false, "SystemXP(C:)", CRect(45, 20, 200, 200), false, false);
    auto sizeLabel = label("!Size:", CRect(20, 45, 200, 200), "ID_OVERVIEW_DRIVE_SIZE");
    auto freeLabel = label("!Free:", CRect(20, 70, 200, 200), "ID_OVERVIEW_DRIVE_FREE");
    auto usageLabel = label("!Usage:", CRect(20, 95, 200, 200), "ID_OVERVIEW_DRIVE_USAGE");
    auto driveSize = value("65.8 B", CRect(20, 45, 200, 200));
    auto driveFree = value("417.2 GB", CRect(20, 70, 200, 270));
    auto foldersLabel = label("!Folders:", CRect(250, 45, 200, 200), "ID_OVERVIEW_DRIVE_FOLDERS");
    auto filesLabel = label("!Files:", CRect(250, 70, 200, 200), "ID_OVERVIEW_DRIVE_FILES");
    auto avgLabel = label("!Avg File Size:", CRect(250, 95, 200, 200), "ID_OVERVIEW_DRIVE_AVG");
    auto folders = value("2 012", CRect(20, 45, 200, 200));
    auto files = value("48 123", CRect(20, 70, 200, 270));
    auto average = value("1.9", CRect(20, 95, 200, 270));
    // The zero-width rectangle gives just the row; the aligner added before this element sets its
    // horizontal place.
    auto postfix = std::make_unique<CTextElement>(false, "MB", CRect(0, 95, 0, 95), false, false);
    // The fraction 0.3 is a placeholder that refresh replaces. Of this rectangle _CBarPos changes
    // the horizontal position, while the width of 150 and the row stay.
    auto usage = std::make_unique<CHorizontalBarEx>(0.3f, CRect(80, 95, 230, 108), d.m_barColor);
    // The left edges 160 and 190 are starting values; _CPosRight replaces them when the page
    // paints.
    auto cleanup = link("!Cleanup", CRect(160, 20, 270, 65), "ID_OVERVIEW_DRIVE_CLEANUP");
    auto tools = link("!Tools", CRect(190, 20, 270, 65), "ID_OVERVIEW_DRIVE_TOOLS");
    // The handlers read the root when clicked, so the links follow the latest setValues without
    // being connected again.
    cleanup->connectClick([this] { m_imp->runCleanup(); });
    tools->connectClick([this] { m_imp->openTools(); });

    // The raw pointers are collected now, because the unique_ptrs are empty once moved into the
    // list.
    const std::vector<CTextElement*> leftLabels{sizeLabel.get(), freeLabel.get(), usageLabel.get()};
    const std::vector<CTextElement*> rightLabels{foldersLabel.get(), filesLabel.get(), avgLabel.get()};
    IUIElements& list = *getUIElements();
    d.m_icon = list.addElement(std::move(icon), "Icon_element");
    d.m_caption_ = list.addElement(std::move(caption), "Drive_caption");
    list.addElement(std::move(sizeLabel));
    list.addElement(std::move(freeLabel));
    list.addElement(std::move(usageLabel));
    // Measures against three labels although it places two values: the usage label counts too,
    // since the bar later takes over the values' left edge.
    list.addElement(std::make_unique<CAlignTextToRight>(std::vector<CTextElement*>{driveSize.get(), driveFree.get()}, leftLabels, 20));
    d.m_driveSize = list.addElement(std::move(driveSize), "Drive_size");
    d.m_driveFree = list.addElement(std::move(driveFree), "Drive_free");
    // Places the right-hand labels from the left-hand ones. It has to precede the next aligner,
    // which places the right-hand values from these labels.
    list.addElement(std::make_unique<CAlignTextToRight>(rightLabels, leftLabels, 200));
    list.addElement(std::move(foldersLabel));
    list.addElement(std::move(filesLabel));
    list.addElement(std::move(avgLabel));
    list.addElement(std::make_unique<CAlignTextToRight>(std::vector<CTextElement*>{folders.get(), files.get(), average.get()},
                                                        rightLabels, 20));
    d.m_numberFolders = list.addElement(std::move(folders), "Number_folders");
    d.m_numberFiles = list.addElement(std::move(files), "Number_files");
    d.m_averageSize = list.addElement(std::move(average), "Average_size");
    // Uses d.m_averageSize because the local average was emptied by the move above. The unit is
    // placed after the number has got its own position.
    list.addElement(std::make_unique<CAlignTextToRight>(std::vector<CTextElement*>{postfix.get()},
                                                        std::vector<CTextElement*>{d.m_averageSize}, 6));
    d.m_averagePostfix = list.addElement(std::move(postfix), "Average_size_postfix");
    // Goes in after the values' aligner and before the bar, and takes usage.get() while the local
    // still owns the bar.
    list.addElement(std::make_unique<_CBarPos>(d.m_driveSize, d.m_driveFree, usage.get()));
    d.m_usage = list.addElement(std::move(usage), "Usage_element");
    list.addElement(std::make_unique<_CPosRight>(d.m_caption_, cleanup.get(), tools.get(), 20, 10));
    d.m_cleanup = list.addElement(std::move(cleanup), "Cleanup_link");
    d.m_tools = list.addElement(std::move(tools));

    // setValues may not have been called yet, so the flags are settled before registration
    // finishes.
    d.checkTools();
    finishRegistration();
}

void COverviewDrive::refresh() {
    // Until registration the element pointers are null. Values set earlier are not lost; they wait
    // in m_imp.
    if (!isRegistered())
        return;
    CImp& d = *m_imp;
    d.m_icon->setPath(d.m_root);
    d.m_caption_->setText(d.m_caption);
    d.m_driveSize->setText(d.m_sizeFormat.format(d.m_size, 1));
    d.m_driveFree->setText(d.m_sizeFormat.format(d.m_free, 1));
    d.m_numberFolders->setText(folderCountText(d.m_folders));
    // A double holds whole numbers exactly up to 2^53, far above a real file count.
    d.m_numberFiles->setText(CKVUtils::formatDouble(double(d.m_files), 0));
    d.m_usage->setFraction(float(getUsageFraction()));
    d.m_usage->setColor(d.m_barColor);
    CString unit;
    // Number and unit are separate elements, so the unit is fetched on its own and can sit beside
    // a number of varying width.
    d.m_averageSize->setText(d.m_sizeFormat.format(d.m_average, 1, &unit));
    d.m_averagePostfix->setText(unit);
    // Either reason alone disables the link. The flags are those of the last checkTools or
    // setValues, not a fresh query.
    d.m_cleanup->setDisabled(d.m_isWriteProtected || !d.m_isCleanupAvailable);
    d.m_tools->setDisabled(!d.m_isToolsAvailable);
}
