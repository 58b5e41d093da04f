// The kit's report control: columns and records shown through its model
// (checked by QAbstractItemModelTester), sorting by header clicks with the
// cells' own sort keys, icons, selection, focus, a self-drawn cell, and the
// notifications driven by real mouse and key events; what a populate of the
// same records and an updated cell draw again; a sort keeps the header and
// the widths the user gave the columns outlive refills.
#include <kit/CXTPReportControl.h>

#include <core/tests/GuiTestSupport.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <numeric>
#include <tuple>

namespace {

// A size cell: sorts by its number, not by its text.
class CSizeItem : public CXTPReportRecordItem {
public:
    explicit CSizeItem(long long bytes) : CXTPReportRecordItem(CString(std::to_string(bytes))), m_bytes(bytes) {}
    void GetSortKey(CXTPReportColumn*, CXTPReportSortKey& key) const override { key.number = std::uint64_t(m_bytes); }

private:
    long long m_bytes;
};

// A cell with a rank and a number, and its record's place for the checks.
class CRankedItem : public CXTPReportRecordItem {
public:
    CRankedItem(int rank, std::uint64_t number, int place, std::string text = {})
        : CXTPReportRecordItem(CString(std::to_string(place))), m_rank(rank), m_number(number), m_text(std::move(text))
    {
    }
    void GetSortKey(CXTPReportColumn*, CXTPReportSortKey& key) const override
    {
        key.rank = m_rank;
        key.number = m_number;
        key.text = m_text;
    }

private:
    int m_rank;
    std::uint64_t m_number;
    std::string m_text;
};

// A cell that paints itself and has one link in its left 30 pixels.
class CBarItem : public CXTPReportRecordItem {
public:
    bool Draw(CXTPReportDrawArgs& args) override
    {
        args.painter->fillRect(args.rect, QColor(200, 20, 20));
        return true;
    }
    int HitTestHyperlink(const QRect&, const QPoint& point) const override { return point.x() < 30 ? 0 : -1; }
};

QIcon s_icon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

class ReportControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        m_control = std::make_unique<CXTPReportControl>();
        m_control->resize(420, 220);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_control->GetModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(0, "Name", 150));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(1, "Size", 90));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(2, "Hidden", 50, true, -1, true, false));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(3, "Bar", 100));
        const std::pair<const char*, long long> files[] = {
            {"beta.txt", 900}, {"Alpha.txt", 10000}, {"gamma.txt", 20}, {"delta.txt", 5000}};
        for (const auto& [name, size] : files) {
            auto record = std::make_unique<CXTPReportRecord>();
            record->AddItem(std::make_unique<CXTPReportRecordItemText>(name))->SetIcon(s_icon());
            record->AddItem(std::make_unique<CSizeItem>(size));
            record->AddItem(std::make_unique<CXTPReportRecordItemText>("x"));
            record->AddItem(std::make_unique<CBarItem>());
            m_control->AddRecord(std::move(record));
        }
        m_control->Populate();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> shown;
        for (int i = 0; i < m_control->GetRows()->GetCount(); ++i)
            shown.push_back(m_control->GetRows()->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr).str());
        return shown;
    }
    void clickHeader(int section)
    {
        QHeaderView* header = m_control->header();
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    std::unique_ptr<CXTPReportControl> m_control;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace

TEST_F(ReportControlTest, ShowsVisibleColumnsCaptionsAndIcons)
{
    CXTPReportModel* model = m_control->GetModel();
    EXPECT_EQ(model->columnCount(), 3); // the hidden column is not shown
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bar"));
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("beta.txt")); // records order until sorted
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::DecorationRole).isValid());
    EXPECT_EQ(m_control->header()->sectionSize(0), 150);
}

TEST_F(ReportControlTest, HeaderClicksSortByTheCellsComparison)
{
    m_control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    clickHeader(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha.txt", "beta.txt", "delta.txt", "gamma.txt"})); // no case
    clickHeader(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma.txt", "delta.txt", "beta.txt", "Alpha.txt"}));
    clickHeader(1); // a new column starts ascending, by number
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma.txt", "beta.txt", "delta.txt", "Alpha.txt"}));
    EXPECT_EQ(m_control->GetColumns()->GetSortColumn()->GetItemIndex(), 1);

    m_control->GetRecords()->SetCaseSensitive(true);
    m_control->GetColumns()->SetSortColumn(m_control->GetColumns()->Find(0), true);
    m_control->Populate();
    EXPECT_EQ(names().front(), "Alpha.txt"); // "A" sorts before "b" byte-wise too
    m_control->GetColumns()->Find(1)->SetSortable(false);
    clickHeader(1);
    EXPECT_EQ(m_control->GetColumns()->GetSortColumn()->GetItemIndex(), 0);
}

TEST_F(ReportControlTest, SelectionFocusAndDeferredPopulate)
{
    m_control->SetMultipleSelection(false);
    CXTPReportSelectedRows* selected = m_control->GetSelectedRows();
    selected->Add(m_control->GetRows()->GetAt(2));
    selected->Add(m_control->GetRows()->GetAt(1));
    ASSERT_EQ(selected->GetCount(), 1);
    EXPECT_EQ(selected->GetFirstSelectedRow(), m_control->GetRows()->GetAt(1));
    EXPECT_TRUE(m_control->GetRows()->GetAt(1)->IsSelected());
    m_control->SetMultipleSelection(true);
    selected->Add(m_control->GetRows()->GetAt(3));
    EXPECT_EQ(selected->GetCount(), 2);
    selected->Clear();
    EXPECT_EQ(selected->GetFirstSelectedRow(), nullptr);

    CXTPReportRow* third = m_control->GetRows()->GetAt(2);
    m_control->SetFocusedRow(third);
    EXPECT_EQ(m_control->GetFocusedRow(), third);
    EXPECT_TRUE(third->IsFocused());
    EXPECT_EQ(m_control->GetRows()->Find(third->GetRecord()), third);

    m_control->BeginUpdate();
    m_control->GetRecords()->RemoveAt(0);
    m_control->Populate(); // deferred until the update ends
    EXPECT_EQ(m_control->GetRows()->GetCount(), 4);
    m_control->EndUpdate();
    EXPECT_EQ(m_control->GetRows()->GetCount(), 3);
    m_control->GetRecords()->RemoveAll();
    m_control->Populate();
    EXPECT_EQ(m_control->GetModel()->rowCount(), 0);
}

TEST_F(ReportControlTest, SelfDrawnCellsAndNotifications)
{
    m_control->SetGridStyle(true, xtpReportGridSolid);
    m_control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    CXTPReportRow* first = m_control->GetRows()->GetAt(0);
    const QRect bar = m_control->GetItemRect(first, m_control->GetColumns()->Find(3));
    ASSERT_TRUE(bar.isValid());
    const QImage image = m_control->viewport()->grab().toImage();
    const QColor painted = image.pixelColor(bar.center());
    EXPECT_GT(painted.red(), 150) << painted.name().toStdString(); // the cell's own red, not the list's look
    EXPECT_LT(painted.green(), 60);
    EXPECT_LT(painted.blue(), 60);
    EXPECT_TRUE(saveScreenshot(*m_control, QStringLiteral("report_control")));

    CXTPReportRow* clickedRow = nullptr;
    CXTPReportRecordItem* clickedItem = nullptr;
    int link = -1;
    m_control->SetDoubleClickHandler([&](CXTPReportRow* row, CXTPReportRecordItem* item) {
        clickedRow = row;
        clickedItem = item;
    });
    m_control->SetHyperlinkHandler([&](CXTPReportRow*, CXTPReportRecordItem*, int index) { link = index; });
    const QRect name = m_control->GetItemRect(m_control->GetRows()->GetAt(1), m_control->GetColumns()->Find(0));
    QTest::mouseDClick(m_control->viewport(), Qt::LeftButton, {}, name.center());
    EXPECT_EQ(clickedRow, m_control->GetRows()->GetAt(1));
    EXPECT_EQ(clickedItem, clickedRow->GetRecord()->GetItem(0));
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, bar.topLeft() + QPoint(10, 3));
    EXPECT_EQ(link, 0);
    link = -1;
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, bar.topLeft() + QPoint(60, 3));
    EXPECT_EQ(link, -1);

    // the preview sees keys first and may keep them from the control
    m_control->SetFocusedRow(first);
    int previewed = 0;
    m_control->SetPreviewKeyDownHandler([&](QKeyEvent* event) {
        ++previewed;
        return event->key() == Qt::Key_Down;
    });
    QTest::keyClick(m_control.get(), Qt::Key_Down);
    EXPECT_EQ(m_control->GetFocusedRow(), first);
    QTest::keyClick(m_control.get(), Qt::Key_End);
    EXPECT_EQ(m_control->GetFocusedRow(), m_control->GetRows()->GetAt(3));
    EXPECT_EQ(previewed, 2);
}

TEST_F(ReportControlTest, ViewHostsTheControl)
{
    CXTPReportView view;
    auto* control = new CXTPReportControl; // handed to the view, its parent from then on
    view.SetReportCtrl(control);
    EXPECT_EQ(view.GetReportCtrl(), control);
    EXPECT_EQ(control->parentWidget(), &view);
}

// The control sorted by its column 0 both ways shows the records (captioned by
// their numbers) as a stable sort of their keys orders them.
template <class Key>
void expectStableSortsBothWays(CXTPReportControl& control, const std::vector<Key>& keys)
{
    for (const bool ascending : {true, false}) {
        std::vector<int> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return ascending ? keys[std::size_t(a)] < keys[std::size_t(b)] : keys[std::size_t(b)] < keys[std::size_t(a)];
        });
        control.GetColumns()->SetSortColumn(control.GetColumns()->Find(0), ascending);
        control.Populate();
        std::vector<int> shown;
        for (int i = 0; i < control.GetRows()->GetCount(); ++i)
            shown.push_back(std::stoi(control.GetRows()->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr).str()));
        EXPECT_EQ(shown, expected) << (ascending ? "ascending" : "descending");
    }
}

TEST_F(ReportControlTest, NumberSortsOrderByRankAndNumberAndKeepEqualKeysInRecordOrderBothWays)
{
    // keys with every byte in use, negative ranks, ties of both parts
    const std::vector<std::pair<int, std::uint64_t>> keys = {
        {0, 5},  {0, 0xFFFFFFFFFFFFFFFFull}, {-1, 7}, {0, 5}, {2, 0}, {0, 0x0100000000000005ull},
        {-1, 7}, {0, 0},                     {2, 0},  {0, 256}, {1, 0x8000000000000000ull}, {0, 5}};
    CXTPReportControl control;
    control.AddColumn(std::make_unique<CXTPReportColumn>(0, "Key", 100));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto record = std::make_unique<CXTPReportRecord>();
        record->AddItem(std::make_unique<CRankedItem>(keys[i].first, keys[i].second, int(i)));
        control.AddRecord(std::move(record));
    }
    expectStableSortsBothWays(control, keys);
}

TEST_F(ReportControlTest, TextSortsOrderByWholeTextsBeyondTheirFirstBytesAndKeepEqualOnesInRecordOrder)
{
    // names that share their first 8 bytes, equal names, a prefix of another, ranks before texts
    const std::vector<std::tuple<int, std::string>> keys = {
        {0, "file1234.txt"}, {0, "file1234"},  {0, "file12345.txt"}, {0, "b"},    {1, "a"},
        {0, "file1234.txt"}, {0, "file1233z"}, {0, ""},              {0, "b"},    {0, "file12340"},
        {-1, "zzz"},         {0, "FILE1234"},  {0, "file1234.txt"}};
    CXTPReportControl control;
    control.AddColumn(std::make_unique<CXTPReportColumn>(0, "Key", 100));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto record = std::make_unique<CXTPReportRecord>();
        record->AddItem(std::make_unique<CRankedItem>(std::get<0>(keys[i]), 0, int(i), std::get<1>(keys[i])));
        control.AddRecord(std::move(record));
    }
    expectStableSortsBothWays(control, keys);
}

namespace {

// Counts its own destruction, for the checks of when removed records are freed.
class CCountedRecord : public CXTPReportRecord {
public:
    explicit CCountedRecord(int& freed) : m_freed(freed) {}
    ~CCountedRecord() override { ++m_freed; }

private:
    int& m_freed;
};

} // namespace

TEST_F(ReportControlTest, EmptyingALongListFreesItsRecordsInSlicesFromTheEventLoopAndAShortOneAtOnce)
{
    int freed = 0;
    CXTPReportRecords* records = m_control->GetRecords();
    records->RemoveAll();
    for (int i = 0; i < 10; ++i)
        m_control->AddRecord(std::make_unique<CCountedRecord>(freed));
    records->RemoveAll();
    EXPECT_EQ(freed, 10) << "a short list is freed straight away";

    constexpr int kLong = 3 * 8192 + 5;
    freed = 0;
    for (int i = 0; i < kLong; ++i)
        m_control->AddRecord(std::make_unique<CCountedRecord>(freed));
    m_control->Populate();
    records->RemoveAll();
    m_control->Populate();
    EXPECT_EQ(freed, 0) << "the removal itself frees nothing of a long list";
    EXPECT_EQ(records->GetCount(), 0);
    EXPECT_EQ(m_control->GetRows()->GetCount(), 0);

    // the list is usable at once; the old records go while the loop runs
    m_control->AddRecord(std::make_unique<CCountedRecord>(freed));
    m_control->Populate();
    EXPECT_EQ(m_control->GetRows()->GetCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_GT(freed, 0);
    EXPECT_LT(freed, kLong) << "one pass of the loop frees one slice, not all";
    QElapsedTimer watchdog;
    watchdog.start();
    while (freed < kLong && watchdog.elapsed() < 20000)
        QCoreApplication::processEvents();
    EXPECT_EQ(freed, kLong);

    // records still waiting when the control goes are freed with it
    for (int i = 0; i < kLong; ++i)
        m_control->AddRecord(std::make_unique<CCountedRecord>(freed));
    records->RemoveAll();
    freed = 0;
    m_tester.reset();
    m_control.reset();
    EXPECT_EQ(freed, kLong + 1);
}

namespace {

// A number cell whose figure its test changes in place.
class CMutableNumberItem : public CXTPReportRecordItem {
public:
    explicit CMutableNumberItem(std::uint64_t number) : m_number(number) {}
    void GetSortKey(CXTPReportColumn*, CXTPReportSortKey& key) const override { key.number = m_number; }
    CString GetCaption(CXTPReportColumn*) const override { return CString(std::to_string(m_number)); }
    void set(std::uint64_t number) { m_number = number; }

private:
    std::uint64_t m_number;
};

// What a widget was asked to paint: the union of the regions, the number of
// paints and the widget's width at each.
class CPaintRecorder : public QObject {
public:
    explicit CPaintRecorder(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
            widths.push_back(m_widget->width());
        }
        return false;
    }
    void clear()
    {
        region = QRegion();
        widths.clear();
    }
    QRegion region;
    std::vector<int> widths;

private:
    QWidget* m_widget;
};

// Everything posted handled, the paints and the delayed layouts included.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A shown control of 40 rows sorted by number, descending (record i shows 1000 - i).
class ReportControlRedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        m_control = std::make_unique<CXTPReportControl>();
        m_control->resize(420, 220);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_control->GetModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(0, "Name", 150));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(1, "Number", 90));
        for (int i = 0; i < 40; ++i) {
            auto record = std::make_unique<CXTPReportRecord>();
            record->AddItem(std::make_unique<CXTPReportRecordItemText>(CString("row" + std::to_string(i))));
            m_numbers.push_back(
                static_cast<CMutableNumberItem*>(record->AddItem(std::make_unique<CMutableNumberItem>(1000 - i))));
            m_control->AddRecord(std::move(record));
        }
        m_control->GetColumns()->SetSortColumn(m_control->GetColumns()->Find(1), false);
        m_control->SetMultipleSelection(false);
        m_control->Populate();
        m_control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
        settle();
        m_viewport = std::make_unique<CPaintRecorder>(m_control->viewport());
        m_header = std::make_unique<CPaintRecorder>(m_control->header()->viewport());
    }

    // The rows (viewport coordinates) a region touches, first and last.
    std::pair<int, int> rowsTouched(const QRegion& region) const
    {
        const QRect box = region.boundingRect();
        return {m_control->indexAt(QPoint(5, box.top())).row(), m_control->indexAt(QPoint(5, box.bottom())).row()};
    }
    int lastShownRow() const { return m_control->indexAt(QPoint(5, m_control->viewport()->height() - 2)).row(); }
    CXTPReportRecord* recordAt(int row) const { return m_control->GetRows()->GetAt(row)->GetRecord(); }

    std::unique_ptr<CXTPReportControl> m_control;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::vector<CMutableNumberItem*> m_numbers; // by record index
    std::unique_ptr<CPaintRecorder> m_viewport;
    std::unique_ptr<CPaintRecorder> m_header;
};

} // namespace

TEST_F(ReportControlRedrawTest, ANewOrderDrawsOnlyTheRowsThatShowAnotherRecordAndTheSelectionFollowsItsRecord)
{
    ASSERT_GT(lastShownRow(), 5);
    ASSERT_LT(lastShownRow(), 30);
    CXTPReportRecord* selected = recordAt(1);
    m_control->GetSelectedRows()->Add(m_control->GetRows()->GetAt(1));
    m_control->SetFocusedRow(m_control->GetRows()->GetAt(1));
    settle();

    // two rows below the shown ones trade places: nothing shown is drawn again, the header neither
    m_viewport->clear();
    m_header->clear();
    m_numbers[34]->set(1000 - 35);
    m_numbers[35]->set(1000 - 34);
    m_control->Populate();
    settle();
    EXPECT_EQ(recordAt(34)->GetIndex(), 35);
    EXPECT_EQ(recordAt(35)->GetIndex(), 34);
    EXPECT_TRUE(m_viewport->region.isEmpty()) << m_viewport->region.boundingRect().height();
    EXPECT_TRUE(m_header->region.isEmpty());

    // the selected record goes down to row 4 (995, before the record of 995 it ties with):
    // rows 1 to 4 alone are drawn, and the selection and the focus go with it
    m_viewport->clear();
    m_numbers[1]->set(995);
    m_control->Populate();
    settle();
    ASSERT_EQ(recordAt(4), selected);
    EXPECT_EQ(m_control->GetSelectedRows()->GetCount(), 1);
    EXPECT_EQ(m_control->GetSelectedRows()->GetFirstSelectedRow(), m_control->GetRows()->GetAt(4));
    EXPECT_EQ(m_control->GetFocusedRow(), m_control->GetRows()->GetAt(4));
    const auto [first, last] = rowsTouched(m_viewport->region);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    EXPECT_TRUE(m_header->region.isEmpty());
}

TEST_F(ReportControlRedrawTest, ASelectedRangeThatWouldBreakUpMovesByALayoutChange)
{
    // rows 1 to 3 selected; the middle one leaves: the selection keeps its three records
    m_control->SetMultipleSelection(true);
    QItemSelectionModel* selection = m_control->selectionModel();
    selection->select(QItemSelection(m_control->GetModel()->index(1, 0), m_control->GetModel()->index(3, 1)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const std::vector<CXTPReportRecord*> chosen = {recordAt(1), recordAt(2), recordAt(3)};
    m_numbers[2]->set(1);
    m_control->Populate();
    settle();
    std::vector<CXTPReportRecord*> selectedRecords;
    for (int i = 0; i < m_control->GetSelectedRows()->GetCount(); ++i)
        selectedRecords.push_back(m_control->GetSelectedRows()->GetAt(i)->GetRecord());
    std::sort(selectedRecords.begin(), selectedRecords.end(),
              [](CXTPReportRecord* a, CXTPReportRecord* b) { return a->GetIndex() < b->GetIndex(); });
    EXPECT_EQ(selectedRecords, chosen);
    EXPECT_EQ(m_control->GetRows()->Find(chosen[1])->GetIndex(), 39);
}

TEST_F(ReportControlRedrawTest, UpdatedCellsAloneAreDrawnAgain)
{
    // new figures in place for the records of rows 2, 3 and 5 (their places kept)
    m_viewport->clear();
    std::vector<CXTPReportRecord*> updated;
    for (const int row : {5, 2, 3}) {
        CXTPReportRecord* record = recordAt(row);
        m_numbers[std::size_t(record->GetIndex())]->set(1000 - std::uint64_t(row));
        updated.push_back(record);
    }
    m_control->Populate();
    m_control->UpdateRecordItems(updated, 1);
    settle();
    CXTPReportColumn* numbers = m_control->GetColumns()->Find(1);
    const QRegion cells = QRegion(m_control->GetItemRect(m_control->GetRows()->GetAt(2), numbers)) +
                          m_control->GetItemRect(m_control->GetRows()->GetAt(3), numbers) +
                          m_control->GetItemRect(m_control->GetRows()->GetAt(5), numbers);
    ASSERT_FALSE(m_viewport->region.isEmpty());
    EXPECT_TRUE((m_viewport->region - cells).isEmpty()) << "drawn beyond the three cells";
    EXPECT_TRUE(m_viewport->region.contains(m_control->GetItemRect(m_control->GetRows()->GetAt(5), numbers).center()));
    EXPECT_TRUE(m_header->region.isEmpty());

    m_viewport->clear();
    m_control->UpdateRecordItems(updated, 7); // no column shows that item
    m_control->UpdateRecordItems({nullptr}, 1);
    settle();
    EXPECT_TRUE(m_viewport->region.isEmpty());
}

TEST(ReportControlFirstFillTest, AListThatComesToNeedItsScrollBarIsLaidOutBeforeItIsDrawn)
{
    ensureGuiApplication();
    CXTPReportView host; // the list inside a window, as the pages hold it
    host.resize(420, 220);
    auto* control = new CXTPReportControl; // the host's child
    host.SetReportCtrl(control);
    control->AddColumn(std::make_unique<CXTPReportColumn>(0, "Name", 150));
    control->AddColumn(std::make_unique<CXTPReportColumn>(1, "Number", 90));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    settle();
    ASSERT_FALSE(control->verticalScrollBar()->isVisible());
    const int wide = control->viewport()->width();
    CPaintRecorder viewport(control->viewport());
    for (int i = 0; i < 200; ++i) {
        auto record = std::make_unique<CXTPReportRecord>();
        record->AddItem(std::make_unique<CXTPReportRecordItemText>(CString("new" + std::to_string(i))));
        record->AddItem(std::make_unique<CMutableNumberItem>(std::uint64_t(i)));
        control->AddRecord(std::move(record));
    }
    control->Populate();
    // what is posted by now (the paint among it) comes before any timer of the
    // event loop: the list must have been laid out already
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(control->verticalScrollBar()->isVisible());
    settle();
    ASSERT_TRUE(control->verticalScrollBar()->isVisible());
    const int narrow = control->viewport()->width();
    ASSERT_LT(narrow, wide);
    ASSERT_FALSE(viewport.widths.empty());
    for (const int width : viewport.widths)
        EXPECT_EQ(width, narrow) << "drawn once more at the width before the scroll bar";
}

namespace {

std::unique_ptr<CXTPReportRecord> sizedRecord(int i)
{
    auto record = std::make_unique<CXTPReportRecord>();
    record->AddItem(std::make_unique<CXTPReportRecordItemText>(CString("file" + std::to_string(i))));
    record->AddItem(std::make_unique<CSizeItem>((i * 7919) % 1000));
    record->AddItem(std::make_unique<CXTPReportRecordItemText>("x"));
    record->AddItem(std::make_unique<CBarItem>());
    return record;
}

} // namespace

TEST_F(ReportControlTest, AFillThatBringsTheScrollBarWithARedrawPendingDrawsTheRowsOnceAtTheWidthTheyKeep)
{
    m_control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    settle();
    ASSERT_FALSE(m_control->verticalScrollBar()->isVisible()) << "four rows fit";
    CPaintRecorder paints(m_control->viewport());
    // a redraw asked for already (as the other pages' changes of one refresh
    // do) is handled before the view's delayed layout would place the bar
    m_control->viewport()->update();
    m_control->GetRecords()->RemoveAll();
    for (int i = 0; i < 500; ++i)
        m_control->AddRecord(sizedRecord(i));
    m_control->Populate();
    settle();

    EXPECT_TRUE(m_control->verticalScrollBar()->isVisible());
    EXPECT_EQ(paints.widths, std::vector<int>{m_control->viewport()->width()})
        << "drawn at the width without the scroll bar first, then again when it came";
}

TEST_F(ReportControlTest, SortingKeepsTheHeaderAsItIsAndDrawsTheRowsOnce)
{
    m_control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    settle();
    int resized = 0;
    QObject::connect(m_control->header(), &QHeaderView::sectionResized, [&resized] { ++resized; });
    const int stretched = m_control->header()->sectionSize(2);
    CPaintRecorder paints(m_control->viewport());
    clickHeader(1);
    settle();

    EXPECT_EQ(names(), (std::vector<std::string>{"gamma.txt", "beta.txt", "delta.txt", "Alpha.txt"}));
    EXPECT_EQ(resized, 0) << "the rows moved, the columns did not";
    EXPECT_EQ(m_control->header()->sectionSize(2), stretched);
    EXPECT_EQ(paints.widths.size(), 1u);
}

TEST_F(ReportControlTest, ColumnWidthsTheUserGaveOutliveRefillsWithOtherRecords)
{
    m_control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    m_control->header()->resizeSection(0, 222); // as the user's drag of the divider does
    m_control->GetRecords()->RemoveAll();
    for (int i = 0; i < 3; ++i)
        m_control->AddRecord(sizedRecord(i));
    m_control->Populate();
    settle();
    EXPECT_EQ(m_control->header()->sectionSize(0), 222);
    EXPECT_EQ(m_control->header()->sectionSize(1), 90) << "the others keep theirs";

    // other columns take the widths their columns name
    m_control->AddColumn(std::make_unique<CXTPReportColumn>(4, "Extra", 70, false));
    EXPECT_EQ(m_control->header()->sectionSize(0), 150);
}
