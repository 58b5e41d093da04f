// CDiskReportViewLD: the largest-files or largest-folders list of the results
// view, filled from the analysis's largest-items lists; the analysed folder
// itself is never listed among the largest folders. User-interface thread.
#pragma once

#include "CDiskReportView.h"

class CDiskReportViewLD : public CDiskReportView {
public:
    // files: the largest-files list; else the largest-folders list.
    explicit CDiskReportViewLD(bool files, QWidget* parent = nullptr);

    virtual void createLargestFilesColumns();
    virtual void createLargestDirsColumns();
    virtual void fillLargestFiles(CAnalyzeManager& analysis);
    virtual void fillLargestDirs(CAnalyzeManager& analysis);
    void update(CAnalyzeManager& analysis, bool partial) override;
    bool isFilesList() const { return m_isFiles; }

private:
    bool m_isFiles;
};
