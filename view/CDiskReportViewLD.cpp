/*
 * Fills a results list with the largest files or the largest folders of an analysis, a flag fixed
 * at construction choosing which. An update notes the selection, makes the columns if the control
 * has none, then wraps the entries as records and hands them with their sizes to a CFill, which
 * finish() closes. The folder path takes two passes, because its rows need list-wide maxima.
 */
#include "CDiskReportViewLD.h"

#include "CCachedIconManager.h"
#include "CReportRecords.h"

#include <CAnalyzeManager.h>

#include <algorithm>
#include <list>

CDiskReportViewLD::CDiskReportViewLD(bool files, QWidget* parent) : CDiskReportView(parent), m_isFiles(files)
{
    m_helpContext = 5;
}

void CDiskReportViewLD::createLargestFilesColumns()
{
    // Updates come here again and again; without this return the columns would be added a second
    // time and the sorting put back to size.
    if (m_control->GetColumns()->GetCount() > 0)
        return;
    _addColumn(1, "ID_REPORTVIEW_FILENAME_COLUMN", 220);
    _addColumn(2, "ID_REPORTVIEW_LOCATION_COLUMN", 250);
    _addColumn(3, "ID_REPORTVIEW_SIZE_COLUMN", 130);
    m_nameColumnKey = 1;
    sortByColumn(3);
}

void CDiskReportViewLD::createLargestDirsColumns()
{
    if (m_control->GetColumns()->GetCount() > 0)
        return;
    // Keys 2 and 3 mean location and size here as in the files list, so both lists start sorted by
    // column 3.
    _addColumn(4, "ID_REPORTVIEW_DIRNAME_COLUMN", 200);
    _addColumn(2, "ID_REPORTVIEW_LOCATION_COLUMN", 120);
    _addColumn(3, "ID_REPORTVIEW_FOLDERSIZE_COLUMN", 180);
    _addColumn(5, "ID_REPORTVIEW_AVGFILESIZE_COLUMN", 120);
    _addColumn(6, "ID_REPORTVIEW_NUMBEROFFILES_COLUMN", 120);
    m_nameColumnKey = 4;
    sortByColumn(3);
}

void CDiskReportViewLD::update(CAnalyzeManager& analysis, bool /*partial*/)
{
    // Has to come before the fill changes the list, while the control still holds the rows the
    // user selected from.
    rememberSelection();
    if (m_isFiles) {
        m_helpContext = 5;
        createLargestFilesColumns();
        fillLargestFiles(analysis);
    } else {
        createLargestDirsColumns();
        m_helpContext = 6;
        fillLargestDirs(analysis);
    }
}

void CDiskReportViewLD::fillLargestFiles(CAnalyzeManager& analysis)
{
    std::list<CAnalyzeManager::CLargestFile> files;
    analysis.getLargestFiles(files);
    const CMyRecord::CListContext* context = _recordContext();
    CFill fill(*this, analysis, files.size());
    for (const CAnalyzeManager::CLargestFile& file : files) {
        const double size = double(file.m_size);
        fill.add(std::make_unique<CRecordLargestFiles>(file.m_path, size, 0.0, 0, false, context), size);
    }
    fill.finish();
}

void CDiskReportViewLD::fillLargestDirs(CAnalyzeManager& analysis)
{
    m_iconCache->reload();
    std::list<CAnalyzeManager::CTreeNode*> dirs;
    analysis.getLargestDirs(dirs);
    const CString& rootName = analysis.getAnalyze().m_name;
    // the analysed folder itself, as the root node names it or as its path (a cached tree lists it)
    std::string analysed = analysis.getAnalyzePath().str();
    // Trailing slashes go so that "/data//" and "/data" compare equal; the length test keeps "/"
    // itself from becoming empty.
    while (analysed.size() > 1 && analysed.back() == '/')
        analysed.pop_back();
    const auto isRoot = [&](const CString& name) {
        if (!rootName.IsEmpty() && name == rootName)
            return true;
        std::string bare = name.str();
        while (bare.size() > 1 && bare.back() == '/')
            bare.pop_back();
        return !analysed.empty() && bare == analysed;
    };
    // the rows' bars are scaled to the largest count and average of the list
    std::vector<const CAnalyzeManager::CTreeNode*> listed;
    std::uint64_t largestCount = 0, largestAverage = 0;
    for (const CAnalyzeManager::CTreeNode* node : dirs) {
        if (!node || isRoot(node->m_name))
            continue;
        // Both passes read the count through the same unsigned 32-bit cast, so a row's figure and
        // the maximum it is measured against agree.
        const std::uint64_t count = std::uint32_t(node->m_fileCount);
        largestCount = std::max(largestCount, count);
        largestAverage = std::max(largestAverage, CRecordLargestDirs::average(double(std::uint64_t(node->m_size)), count));
        listed.push_back(node);
    }
    const CMyRecord::CListContext* context = _recordContext();
    // Sized from the filtered list, since null nodes and the analysed folder were dropped above.
    CFill fill(*this, analysis, listed.size());
    for (const CAnalyzeManager::CTreeNode* node : listed) {
        const double size = double(std::uint64_t(node->m_size));
        auto record = std::make_unique<CRecordLargestDirs>(node->m_name, size, std::uint32_t(node->m_fileCount), context);
        record->setMaxima(largestCount, largestAverage);
        fill.add(std::move(record), size);
    }
    fill.finish();
}
