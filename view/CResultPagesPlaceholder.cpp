/*
 * Fills four plain tree widgets with the figures of an analysis and turns the activation of a
 * folder row into a navigation event. The constructor makes the pages and connects their signals;
 * takePage hands a page's ownership to the caller, while m_pages keeps pointing at it so that
 * update can go on filling it. Each update rebuilds all rows, and addRow stores a path in those
 * that can be navigated to, which _onActivated later reads back.
 */
#include "CResultPagesPlaceholder.h"

#include <CAnalyzeManager.h>
#include <CDriveCapacityFormat.h>
#include <TextConv.h>

#include <QHeaderView>

#include <list>

namespace {

// Item data role of a row's navigation path, kept apart from the shown text; it lies in the range
// Qt leaves to applications.
constexpr int kPathRole = Qt::UserRole + 1;

QString qs(const CString& text)
{
    return toQString(text.view());
}

QString sizeText(std::uint64_t bytes)
{
    static const CDriveCapacityFormat s_format(true); // immutable after construction
    return qs(s_format.format(bytes, 2));
}

QTreeWidget* makePage(const char* name, const QStringList& headers)
{
    auto* page = new QTreeWidget; // owned by CResultPagesPlaceholder until a pane takes it
    page->setObjectName(QString::fromLatin1(name));
    page->setHeaderLabels(headers);
    page->setRootIsDecorated(false);
    page->setUniformRowHeights(true);
    // Without this the last column would take up spare width too; now only column 0 stretches.
    page->header()->setStretchLastSection(false);
    page->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    return page;
}

// An empty path leaves the role unset, which makes the row inert when activated.
QTreeWidgetItem* addRow(QTreeWidget* page, const QStringList& cells, const CString& path = CString())
{
    auto* item = new QTreeWidgetItem(page, cells); // owned by the page
    if (!path.IsEmpty())
        item->setData(0, kPathRole, qs(path));
    // Starts at 1: names stay left-aligned, figures line up at the right.
    for (int column = 1; column < cells.size(); ++column)
        item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CResultPagesPlaceholder::CResultPagesPlaceholder()
{
    const QStringList sizes{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Share")};
    m_owned[0].reset(makePage("SummaryPage", {QStringLiteral("Item"), QStringLiteral("Value")}));
    m_owned[1].reset(makePage("ContentsPage", sizes));
    m_owned[2].reset(makePage("LargestFoldersPage", {QStringLiteral("Folder"), QStringLiteral("Size")}));
    m_owned[3].reset(makePage("LargestFilesPage", {QStringLiteral("File"), QStringLiteral("Size")}));
    for (int i = 0; i < 4; ++i) {
        m_pages[i] = m_owned[i].get();
        // The page is also the context object, so the connection ends with the page; the lambda
        // holds this, hence the disconnect in the destructor.
        QObject::connect(m_pages[i], &QTreeWidget::itemActivated, m_pages[i],
                         [this](QTreeWidgetItem* item, int) { _onActivated(item); });
    }
}

CResultPagesPlaceholder::~CResultPagesPlaceholder()
{
    // pages held by panes go with their panes; disconnect so none calls back into us
    for (QTreeWidget* page : m_pages)
        if (page)
            QObject::disconnect(page, &QTreeWidget::itemActivated, nullptr, nullptr);
}

QTreeWidget* CResultPagesPlaceholder::takePage(EPage which)
{
    // Empties the owning pointer, so a second call for the same page returns null. The caller must
    // parent or delete the widget.
    return m_owned[int(which)].release();
}

void CResultPagesPlaceholder::update(CAnalyzeManager& analysis, bool, bool isInProgress)
{
    ++m_updateCount;
    const CAnalyzeManager::CTreeNode& root = analysis.getAnalyze();
    const CString& path = analysis.getAnalyzePath();
    // An empty analysis path stands for the view of all drives.
    const bool isDrives = path.IsEmpty();

    QTreeWidget* summary = m_pages[0];
    // Deletes the items, so no item pointer or current row outlives an update; the same holds for
    // the other pages.
    summary->clear();
    addRow(summary, {QStringLiteral("Path"), isDrives ? QStringLiteral("All drives") : qs(path)});
    addRow(summary, {QStringLiteral("State"), isInProgress ? QStringLiteral("Scanning...") : QStringLiteral("Done")});
    addRow(summary, {QStringLiteral("Size"), sizeText(root.m_size.load())});
    addRow(summary, {QStringLiteral("Size on disk"), sizeText(root.m_sizeOnDisk.load())});
    addRow(summary, {QStringLiteral("Files"), QString::number(root.m_fileCount.load())});
    addRow(summary, {QStringLiteral("Folders"), QString::number(root.m_folderCount.load())});

    QTreeWidget* contents = m_pages[1];
    contents->clear();
    // m_share is a fraction: 0.256 is shown as "25.6 %". Null children are skipped.
    for (const CAnalyzeManager::CTreeNode* child : root.m_children)
        if (child)
            addRow(contents,
                   {qs(child->m_name), sizeText(child->m_size.load()),
                    QStringLiteral("%1 %").arg(child->m_share * 100.0, 0, 'f', 1)},
                   child->m_name);
    // Files get no share and no path, so activating one does nothing.
    for (const CAnalyzeManager::CFileItem& file : root.m_files)
        addRow(contents, {qs(file.m_name), sizeText(file.m_size), QString()});

    QTreeWidget* folders = m_pages[2];
    folders->clear();
    std::list<CAnalyzeManager::CTreeNode*> dirs;
    analysis.getLargestDirs(dirs);
    for (const CAnalyzeManager::CTreeNode* node : dirs)
        if (node)
            addRow(folders, {qs(node->m_name), sizeText(node->m_size.load())}, node->m_name);

    QTreeWidget* files = m_pages[3];
    files->clear();
    std::list<CAnalyzeManager::CLargestFile> largest;
    analysis.getLargestFiles(largest);
    for (const CAnalyzeManager::CLargestFile& file : largest)
        addRow(files, {qs(file.m_path), sizeText(file.m_size)});
}

CString CResultPagesPlaceholder::getSelectionPath()
{
    // Pages are asked in EPage order; the first visible one with a current row answers.
    for (QTreeWidget* page : m_pages)
        if (page && page->isVisible() && page->currentItem())
            return CString(fromQString(page->currentItem()->text(0)).c_str());
    return CString();
}

void CResultPagesPlaceholder::_onActivated(QTreeWidgetItem* item)
{
    // A null item and a row without a stored path both give an empty string and end here, as does
    // a missing event receiver.
    const QString path = item ? item->data(0, kPathRole).toString() : QString();
    if (!path.isEmpty() && m_events)
        m_events->navigateTo(CString(fromQString(path).c_str()));
}
