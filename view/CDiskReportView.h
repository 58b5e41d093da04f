// CDiskReportView: a results list (the drives list or the contents list of the
// contents page; CDiskReportViewLD adds the largest-items lists) on the kit's
// report control. Refills itself from an analysis, keeps the selection across
// refills of one path, opens, deletes and shows the context menu of its items,
// and hands navigation keys to the analysis view through CViewEvents.
// User-interface thread.
//
// Choices made for this system:
// - A file opens (QDesktopServices through the shell layer's opener) only on an
//   explicit double click or Enter.
// - Deleting (Delete key, the context menu's delete) is permanent, after our
//   own confirmation naming the full path; the record's full path is handed
//   over whole. Drive rows and the summary row are never deleted.
// - Drive rows carry their root path; their display names are never parsed.
#pragma once

#include "CFileFactsReader.h"
#include "CReportRecords.h"
#include "CViewDirInfo.h"

#include <CSharedTranslationClient.h>
#include <kit/CXTPReportControl.h>

#include <QPoint>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CAnalyzeManager;
class CCachedIconManager;
class CColumn;
class CConfiguration;
class CDiskReportView;
class CMyRecordBase;
class QLabel;

class CMyReportControl : public CXTPReportControl {
public:
    explicit CMyReportControl(QWidget* parent = nullptr) : CXTPReportControl(parent) {}
    void setOwner(CDiskReportView* view, CViewDirInfo::CViewEvents* events)
    {
        m_owner = view;
        m_events = events;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDiskReportView* m_owner = nullptr;            // the view hosting this control
    CViewDirInfo::CViewEvents* m_events = nullptr; // not owned
};

class CDiskReportView : public CXTPReportView, public CSharedTranslationClient {
public:
    using CPageHandler = std::function<void(bool)>;
    // Shows a popup menu at a screen point and answers the chosen command id (0: none).
    using CMenuTracker = std::function<unsigned(void* menu, const QPoint& at)>;

    explicit CDiskReportView(QWidget* parent = nullptr);
    ~CDiskReportView() override;

    virtual void createContentsColumns();
    virtual void createDrivesColumns();
    virtual void update(CAnalyzeManager& analysis, bool partial);
    virtual void setConfiguration(CConfiguration* configuration) { m_configuration = configuration; }
    virtual void setEvents(CViewDirInfo::CViewEvents* events);
    virtual CMyRecordBase* getSelectedRecord() const;
    virtual CXTPReportRow* getSelectedRow() const;
    virtual void openRecord(CMyRecordBase* record);
    // Opens a file with its program (the shell layer's opener).
    virtual void openFile(const CString& path);
    virtual void showContextMenu(CMyRecordBase* record, const QPoint& screenPoint);
    virtual void rememberSelection();
    virtual void selectRow(CMyRecordBase* record, int index);
    virtual void restoreSelection(CMyRecordBase* match, const CString& analysedPath);
    virtual void fillContents(CAnalyzeManager& analysis);
    virtual void fillDrives(CAnalyzeManager& analysis);
    virtual void showContextMenuAtItem(CXTPReportRow* row);
    // True when the row's item was deleted.
    virtual bool deleteRow(CXTPReportRow* row);
    virtual CColumn* findColumn(std::uint64_t key) const;
    virtual void sortByColumn(std::uint64_t key);

    void setNextPageHandler(CPageHandler handler) { m_onNextPage = std::move(handler); }
    void setPreviousPageHandler(CPageHandler handler) { m_onPreviousPage = std::move(handler); }
    CMyReportControl* getReportControl() const { return m_control; }
    int getHelpContext() const { return m_helpContext; }
    const CString& getShownPath() const { return m_shownPath; }

    // Selects the row of record, else the row at min(index, count - 1); nothing for index < 0.
    static void selectReportRow(CXTPReportControl& control, int index, CXTPReportRecord* record);
    // Replaces how menus are shown (tests choose a command); empty: TrackPopupMenu.
    static void setMenuTracker(CMenuTracker tracker);

    // The key table of the list (true: the key is used up).
    bool previewKey(QKeyEvent* event);
    // True once after previewKey acted on a key it left to the kit: the list
    // took it, so it goes no further up to the frame's keyboard map.
    bool takeActedOnKey() { return std::exchange(m_hasActedOnKey, false); }

protected:
    // One refill of the list. Each record is numbered (its index and its share
    // of the analysed folder) as it is added, while it is still in the
    // processor's cache. A list that showed another folder, nothing yet, or
    // another number of rows takes the records at once: they replace every
    // row. A refill of the shown folder keeps them aside until finish: the rows stay, with their
    // selection; records whose size alone changed take it in place (only that
    // cell is drawn again) and others with new figures are replaced. finish
    // populates, restores the selection and redraws only the rows that changed.
    class CFill {
    public:
        // expected: the number of records the fill will add
        CFill(CDiskReportView& view, CAnalyzeManager& analysis, std::size_t expected);
        CFill(const CFill&) = delete;
        CFill& operator=(const CFill&) = delete;
        // size < 0: the row shows no share
        void add(std::unique_ptr<CMyRecordBase> record, double size);
        void finish();

    private:
        void _beginReplacing(std::size_t expected);
        void _addReplacing(std::unique_ptr<CMyRecordBase> record);
        // True when the kept records are the shown rows (then taken in place).
        bool _refillInPlace();

        CDiskReportView& m_view;
        CAnalyzeManager& m_analysis;
        double m_scale;
        bool m_replaces;
        int m_next = 0;
        CMyRecordBase* m_match = nullptr; // the record of the row selected before, when still listed
        std::vector<std::unique_ptr<CMyRecordBase>> m_kept;
    };
    void _addColumn(std::uint64_t key, const char* captionId, int width);
    // What the list's records share (its configuration, icon cache, reader,
    // and the folder of the records named within it), brought up to date.
    const CMyRecord::CListContext* _recordContext(const CString& folder = CString());
    // Shows the text over the list's rows (hidden when empty).
    void _showNotice(const CString& text);
    // The reader's answers: the records learn their times, drawn rows are drawn again.
    void _onFacts(const std::vector<CFileFactsReader::CAnswer>& answers, bool idle);

    CConfiguration* m_configuration = nullptr;            // not owned
    CViewDirInfo::CViewEvents* m_events = nullptr;        // not owned
    CMyReportControl* m_control;                          // a child of this view
    int m_helpContext = 2;
    int m_rememberedIndex = 0;
    CString m_rememberedPath;
    CString m_shownPath;
    bool m_hasShown = false; // the first fill counts as a new path (the drives overview's is empty)
    std::uint64_t m_nameColumnKey = 0;
    std::unique_ptr<CCachedIconManager> m_iconCache;
    QLabel* m_notice = nullptr; // over the rows, a child of the control's viewport; made when first needed
    std::unique_ptr<CFileFactsReader> m_factsReader; // goes before the records it answers
    CMyRecord::CListContext m_recordContext;         // the records point at it
    CPageHandler m_onNextPage;
    CPageHandler m_onPreviousPage;
    bool m_hasActedOnKey = false;
};
