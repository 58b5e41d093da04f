// COverviewFolder: the elements of the folder page and their refresh.
//
// Choice made for this system: the three shares are computed in floating
// point from the three byte counts (so their sum cannot overflow) and kept
// within 0..1; no percentage ever leaves 0..100 %.
#include "COverviewFolder.h"

#include "CAlignTextToRight.h"
#include "CBoxElement.h"
#include "CExtTextElement.h"
#include "CPieElement.h"

#include <CDriveCapacityFormat.h>
#include <CKVUtils.h>

// Holds what the setters store and pointers to the elements refresh writes to. The three-element
// arrays share one index order: 0 this folder, 1 the other folders, 2 free space. getShare uses
// the same order, so a change to one must be made in the others.
class COverviewFolder::CImp {
public:
    std::uint64_t m_thisFolder = 0;
    std::uint64_t m_otherFolders = 0;
    std::uint64_t m_free = 0;
    std::uint64_t m_files = 0;
    std::uint64_t m_subFolders = 0;
    std::uint64_t m_average = 0;
    COLORREF m_thisColor = makeColorRef(182, 74, 38);
    COLORREF m_otherColor = makeColorRef(254, 176, 57);
    COLORREF m_freeColor = makeColorRef(70, 137, 102);
    CDriveCapacityFormat m_sizeFormat{true};

    // the named elements, owned by the page's element list
    CPieElement* m_pie = nullptr;
    CBoxElement* m_boxes[3] = {};
    CTextElement* m_sizes[3] = {};
    CTextElement* m_percentages[3] = {};
    CTextElement* m_subFolderCount = nullptr;
    CTextElement* m_fileCount = nullptr;
    CTextElement* m_averageSize = nullptr;
    CTextElement* m_averagePostfix = nullptr;
};

COverviewFolder::COverviewFolder(QWidget* parent) : COverviewPage(parent), m_imp(std::make_unique<CImp>()) {}

// Empties the list while m_imp still exists, since members are destroyed after this body.
COverviewFolder::~COverviewFolder() { getUIElements()->removeAll(); }

std::uint64_t COverviewFolder::otherUsedSpace(std::uint64_t volumeSize, std::uint64_t volumeFree,
                                              std::uint64_t folderOnDisk) {
    // The operands are unsigned, so a plain subtraction would wrap to a huge number when free
    // exceeds the size; that case counts as nothing used.
    const std::uint64_t used = volumeSize > volumeFree ? volumeSize - volumeFree : 0;
    // The same guard for a folder larger than the used space. Size 500, free 200 and folder 120
    // give 300 used and 180 for the others; a folder of 350 gives 0.
    return used > folderOnDisk ? used - folderOnDisk : 0;
}

void COverviewFolder::setValues(std::uint64_t thisFolder, std::uint64_t otherFolders, std::uint64_t free,
                                std::uint64_t files, std::uint64_t subFolders, std::uint64_t average) {
    m_imp->m_thisFolder = thisFolder;
    m_imp->m_otherFolders = otherFolders;
    m_imp->m_free = free;
    m_imp->m_files = files;
    m_imp->m_subFolders = subFolders;
    m_imp->m_average = average;
    // Called once the six figures are stored, so no mix of old and new shares is shown.
    valuesChanged();
}

void COverviewFolder::setColors(COLORREF thisFolder, COLORREF otherFolders, COLORREF free, COLORREF backgroundTop,
                                COLORREF backgroundBottom) {
    m_imp->m_thisColor = thisFolder;
    m_imp->m_otherColor = otherFolders;
    m_imp->m_freeColor = free;
    // The background goes straight to the base page and, unlike the three part colours, is not
    // kept in m_imp.
    setPageBackground(backgroundTop, backgroundBottom);
    valuesChanged();
}

// part must be 0, 1 or 2, as it indexes the array directly. Counts of 10, 30 and 60 give part 1 a
// share of 30 / 100 = 0.3.
double COverviewFolder::getShare(int part) const {
    const double counts[3] = {double(m_imp->m_thisFolder), double(m_imp->m_otherFolders), double(m_imp->m_free)};
    return clampedShare(counts[part], counts[0] + counts[1] + counts[2]);
}

void COverviewFolder::registerAllElements() {
    CImp& d = *m_imp;
    // Without an id the text is a sample figure and no translation is looked up; refresh later
    // overwrites it. With an id the placeholder remains if no translation is found.
    auto text = [this](bool right, const char* placeholder, const CRect& rect, const char* id = nullptr) {
        auto element = std::make_unique<CTextElement>(right, placeholder, rect, false, false);
        if (id)
            if (const std::optional<CString> translated = translateLabel(id))
                element->setText(*translated);
        return element;
    };
    // In the calls below, a is the neighbour in the same row and b and c are its counterparts in
    // the other two rows. The three rows thus pass the same trio, each with its own neighbour
    // first.
    auto relative = [this](CTextElement* a, CTextElement* b, CTextElement* c, const char* placeholder, int dx,
                       const char* id = nullptr) {
        auto element = std::make_unique<CExtTextElement2>(a, b, c, placeholder, QPoint(dx, 0), false);
        if (id)
            if (const std::optional<CString> translated = translateLabel(id))
                element->setText(*translated);
        return element;
    };

    auto heading = text(false, "!Folder to disk comparison", CRect(150, 15, 360, 50), "ID_OVERVIEW_FOLDER_DISK_COMP");
    auto thisLabel = text(false, "!This Folder", CRect(170, 40, 360, 120), "ID_OVERVIEW_THIS_FOLDER");
    auto otherLabel = text(false, "!Other Folders", CRect(170, 65, 360, 120), "ID_OVERVIEW_OTHER_FOLDERS");
    auto freeLabel = text(false, "!Free Space", CRect(170, 90, 360, 120), "ID_OVERVIEW_FREE_SPACE");
    auto thisSize = text(true, "2.4 MB", CRect(170, 40, 500, 100));
    auto otherSize = text(true, "22 GB", CRect(170, 65, 500, 100));
    auto freeSize = text(true, "125.6 GB", CRect(170, 90, 500, 100));
    // Starts a chain: the percentages refer to the sizes, and the summary labels further down
    // refer to the percentages. Each link takes raw pointers, so the elements must be created in
    // this order.
    auto thisPerc = relative(thisSize.get(), otherSize.get(), freeSize.get(), "(1.7%)", 5);
    auto otherPerc = relative(otherSize.get(), thisSize.get(), freeSize.get(), "(28%)", 5);
    auto freePerc = relative(freeSize.get(), thisSize.get(), otherSize.get(), "(70.3%)", 5);
    auto subLabel = relative(thisPerc.get(), otherPerc.get(), freePerc.get(), "!Subfolders:", 60, "ID_OVERVIEW_SUBFOLDERS");
    auto filesLabel = relative(otherPerc.get(), thisPerc.get(), freePerc.get(), "!Files:", 60, "ID_OVERVIEW_FILES");
    auto avgLabel = relative(freePerc.get(), thisPerc.get(), otherPerc.get(), "!Avg File Size:", 60, "ID_OVERVIEW_AVG_FILE_SIZE");
    // These rectangles have no width and fix just the row; 40, 65 and 90 match the rows on the
    // left. The horizontal place comes from the aligners added below.
    auto subFolders = text(true, "717", CRect(0, 40, 0, 40));
    auto files = text(true, "5,871", CRect(0, 65, 0, 65));
    auto average = text(true, "1.32", CRect(0, 90, 0, 90));
    auto postfix = text(false, "MB", CRect(0, 90, 0, 90));
    // Attached to the subfolders label, so it follows that label sideways. The rows are 25 apart,
    // so from row 40 the offset leads to 40 - 25 = 15, the top of the other heading.
    auto summary = std::make_unique<CExtTextElement3>(subLabel.get(), "!Folder Summary", QPoint(0, -25), false);
    if (const std::optional<CString> translated = translateLabel("ID_OVERVIEW_FOLDER_SUMMARY"))
        summary->setText(*translated);

    // Collected before the moves below empty the locals. The aligners get their pointers from
    // these lists.
    const std::vector<CTextElement*> labels{thisLabel.get(), otherLabel.get(), freeLabel.get()};
    const std::vector<CTextElement*> sizes{thisSize.get(), otherSize.get(), freeSize.get()};
    const std::vector<CTextElement*> blockLabels{subLabel.get(), filesLabel.get(), avgLabel.get()};
    const std::vector<CTextElement*> counts{subFolders.get(), files.get(), average.get()};
    IUIElements& list = *getUIElements();
    d.m_pie = list.addElement(std::make_unique<CPieElement>(), "Chart_pie");
    // The boxes sit in the rows of their labels, 20 to the left of them. The colours given here
    // are initial ones; refresh sets them again.
    d.m_boxes[0] = list.addElement(std::make_unique<CBoxElement>(QPoint(150, 40), d.m_thisColor, 13, 13), "Box_this");
    d.m_boxes[1] = list.addElement(std::make_unique<CBoxElement>(QPoint(150, 65), d.m_otherColor, 13, 13), "Box_other");
    d.m_boxes[2] = list.addElement(std::make_unique<CBoxElement>(QPoint(150, 90), d.m_freeColor, 13, 13), "Box_free");
    list.addElement(std::move(heading));
    list.addElement(std::move(thisLabel));
    list.addElement(std::move(otherLabel));
    list.addElement(std::move(freeLabel));
    // Must come before the sizes it places. The percentages follow the sizes, and the summary
    // labels follow the percentages, so an element is added after those its position depends on.
    list.addElement(std::make_unique<CAlignTextToRight>(sizes, labels, 10));
    d.m_sizes[0] = list.addElement(std::move(thisSize), "This_folder_size");
    d.m_sizes[1] = list.addElement(std::move(otherSize), "Other_folders_size");
    d.m_sizes[2] = list.addElement(std::move(freeSize), "Free_space_size");
    d.m_percentages[0] = list.addElement(std::move(thisPerc), "This_folder_perc");
    d.m_percentages[1] = list.addElement(std::move(otherPerc), "Other_folders_perc");
    d.m_percentages[2] = list.addElement(std::move(freePerc), "Free_space_perc");
    list.addElement(std::move(subLabel));
    list.addElement(std::move(filesLabel));
    list.addElement(std::move(avgLabel));
    // Second use of the same pattern: the summary's counts are placed from labels that were added
    // just above.
    list.addElement(std::make_unique<CAlignTextToRight>(counts, blockLabels, 10));
    d.m_subFolderCount = list.addElement(std::move(subFolders), "Number_subfolders");
    d.m_fileCount = list.addElement(std::move(files), "Number_files");
    d.m_averageSize = list.addElement(std::move(average), "Avg_filesize");
    // Takes the average from d.m_averageSize, as the local no longer owns it, and places the unit
    // next to it.
    list.addElement(std::make_unique<CAlignTextToRight>(std::vector<CTextElement*>{postfix.get()},
                                                        std::vector<CTextElement*>{d.m_averageSize}, 2));
    d.m_averagePostfix = list.addElement(std::move(postfix), "Avg_filesize_postfix");
    list.addElement(std::move(summary));

    finishRegistration();
}

void COverviewFolder::refresh() {
    // The element pointers are null before registration, and the code below dereferences them
    // unchecked.
    if (!isRegistered())
        return;
    CImp& d = *m_imp;
    d.m_sizes[0]->setText(d.m_sizeFormat.format(d.m_thisFolder, 1));
    d.m_sizes[1]->setText(d.m_sizeFormat.format(d.m_otherFolders, 1));
    d.m_sizes[2]->setText(d.m_sizeFormat.format(d.m_free, 1));
    const bool isEmpty = d.m_thisFolder == 0 && d.m_otherFolders == 0 && d.m_free == 0;
    // With three zero counts the first slice gets 1.0, so the pie is drawn whole in this folder's
    // colour. The percentage texts below do not use this substitute; they come from getShare.
    d.m_pie->setValues(isEmpty ? 1.0 : getShare(0), getShare(1), getShare(2));
    using NChartSystem::NUtils::CColor;
    // The mask keeps the lower 24 bits and drops the top byte: 0xFF123456 becomes 0x123456.
    d.m_pie->setColors(CColor(d.m_thisColor & 0x00ffffffu), CColor(d.m_otherColor & 0x00ffffffu),
                       CColor(d.m_freeColor & 0x00ffffffu));
    for (int i = 0; i < 3; ++i)
        d.m_percentages[i]->setText(formatShare(getShare(i)));
    d.m_fileCount->setText(CKVUtils::formatDouble(double(d.m_files), 0));
    d.m_subFolderCount->setText(folderCountText(d.m_subFolders));
    CString unit;
    // The unit comes back separately because it has an element of its own beside the number.
    d.m_averageSize->setText(d.m_sizeFormat.format(d.m_average, 1, &unit));
    d.m_averagePostfix->setText(unit);
    // setColors stores colours without touching the elements, so the boxes are recoloured here, in
    // step with the pie.
    d.m_boxes[0]->setColor(d.m_thisColor);
    d.m_boxes[1]->setColor(d.m_otherColor);
    d.m_boxes[2]->setColor(d.m_freeColor);
}
