// The kit's report control's cell features for the dialog grids: check boxes
// toggled by clicks and Space with their notification, cells focused one by
// one, hyperlink cells, preview texts below their rows, selection-change
// notifications, removing cells and columns, and editing cells in place.
// Driven by real events.
#include <kit/CXTPReportControl.h>

#include <core/tests/GuiTestSupport.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <memory>

namespace {

// Fixture of three rows, each with a check box cell, a name and a link cell. The columns' item
// indexes 0 to 2 match the cells' places in a record, and no sort column is set, so row i shows
// record i. The tests rely on both.
class ReportControlCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        m_control = std::make_unique<CXTPReportControl>();
        m_control->resize(360, 240);
        // Attached while the model is still empty, so that adding the columns and filling the rows
        // is checked too. In Fatal mode a broken model rule aborts the run instead of failing one
        // expectation.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_control->GetModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_control->SetMultipleSelection(false);
        m_control->FocusSubItems(true);
        m_control->EnableCheckboxCells(true);
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(0, "Done", 80));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(1, "Name", 120));
        m_control->AddColumn(std::make_unique<CXTPReportColumn>(2, "Action", 100));
        for (const char* name : {"first", "second", "third"}) {
            auto record = std::make_unique<CXTPReportRecord>();
            CXTPReportRecordItem* check = record->AddItem(std::make_unique<CXTPReportRecordItemText>("do"));
            // AddItem returns a plain pointer to the cell, which the record owns from then on.
            check->HasCheckbox(true);
            record->AddItem(std::make_unique<CXTPReportRecordItemText>(name));
            // The link starts at character 0 and is 4 long, so it spans the whole caption "More".
            record->AddItem(std::make_unique<CXTPReportRecordItemText>("More"))->AddHyperlink({0, 4});
            m_control->AddRecord(std::move(record));
        }
        // Rows follow the records only after a populate; row() and cell() need it to have run.
        m_control->Populate();
        m_control->SetItemCheckedHandler([this](CXTPReportRow* row, CXTPReportRecordItem* item) {
            m_checked.push_back({row->GetRecord()->GetIndex(), item->IsChecked()});
        });
        m_control->show();
        // The click positions come from the laid-out view, so the window must be up first. A
        // failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_control.get()));
    }
    CXTPReportRow* row(int i) { return m_control->GetRows()->GetAt(i); }
    QRect cell(int rowIndex, int column)
    {
        return m_control->GetItemRect(row(rowIndex), m_control->GetColumns()->GetAt(column));
    }
    // Where the style draws the check box of the cell.
    QPoint checkBoxOf(int rowIndex)
    {
        QStyleOptionViewItem option;
        option.initFrom(m_control->viewport());
        option.rect = cell(rowIndex, 0);
        // The style sets room aside for an indicator only when this flag is set; without it there
        // would be no box to aim at.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return m_control->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_control.get()).center();
    }

    std::unique_ptr<CXTPReportControl> m_control;
    // Declared after the control and so destroyed before it: the tester lets go of the model while
    // that still exists.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::vector<std::pair<int, bool>> m_checked; // record index, new state
};

} // namespace

TEST_F(ReportControlCellsTest, CheckBoxesToggleByClickAndSpaceAndNotify)
{
    CXTPReportModel* model = m_control->GetModel();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::CheckStateRole).isValid()); // no check box
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);

    // Mouse events go to the viewport, whose coordinates the cell rectangles use, while key events
    // below go to the control itself.
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, checkBoxOf(1));
    EXPECT_TRUE(row(1)->GetRecord()->GetItem(0)->IsChecked());
    ASSERT_EQ(m_checked.size(), 1u);
    // The handler reads the item's state when called, so true here shows that the toggle comes
    // before the notification.
    EXPECT_EQ(m_checked[0], std::make_pair(1, true));
    // a click beside the box selects the row and changes nothing
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, cell(2, 1).center());
    EXPECT_EQ(m_checked.size(), 1u);
    EXPECT_EQ(m_control->GetFocusedItem(), row(2)->GetRecord()->GetItem(1)); // the cell, not the row

    // Space toggles the focused cell's box
    m_control->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(m_control.get(), Qt::Key_Space);
    EXPECT_TRUE(row(2)->GetRecord()->GetItem(0)->IsChecked());
    ASSERT_EQ(m_checked.size(), 2u);
    EXPECT_EQ(m_checked[1], std::make_pair(2, true));
    QTest::keyClick(m_control.get(), Qt::Key_Space);
    // The second Space takes the box back: the notifications so far are (1, true), (2, true), (2,
    // false).
    EXPECT_EQ(m_checked.back(), std::make_pair(2, false));
}

TEST_F(ReportControlCellsTest, HyperlinkCellsAreUnderlinedLinksOverTheirArea)
{
    CXTPReportModel* model = m_control->GetModel();
    EXPECT_TRUE(model->data(model->index(0, 2), Qt::FontRole).value<QFont>().underline());
    // An invalid value leaves the cell in the view's own font.
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::FontRole).isValid());
    int link = -1;
    CXTPReportRecordItem* linked = nullptr;
    m_control->SetHyperlinkHandler([&](CXTPReportRow*, CXTPReportRecordItem* item, int index) {
        link = index;
        linked = item;
    });
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, cell(1, 2).center());
    EXPECT_EQ(link, 0);
    EXPECT_EQ(linked, row(1)->GetRecord()->GetItem(2));
    // Put back to -1, since the 0 of the first click would otherwise hide whether the second one
    // called the handler.
    link = -1;
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, cell(1, 1).center());
    EXPECT_EQ(link, -1);
    // GetHyperlinkAt hands out the stored link, not a copy, so the new length is there at the next
    // call. An index past the last link gives null.
    row(0)->GetRecord()->GetItem(2)->GetHyperlinkAt(0)->length = 2;
    EXPECT_EQ(row(0)->GetRecord()->GetItem(2)->GetHyperlinkAt(0)->length, 2);
    EXPECT_EQ(row(0)->GetRecord()->GetItem(2)->GetHyperlinkAt(1), nullptr);
}

TEST_F(ReportControlCellsTest, PreviewTextsMakeTheirRowsTallerAndAreDrawnBelowTheCells)
{
    // Measured before previews are on, as the height of a row that has cells only.
    const int plain = m_control->visualRect(m_control->GetModel()->index(0, 0)).height();
    row(1)->GetRecord()->SetPreviewItem(std::make_unique<CXTPReportRecordItemPreview>("A longer note"));
    m_control->EnablePreviewMode(true);
    m_control->Populate();
    // The taller row may come with a later layout, so it is waited for rather than read at once.
    ASSERT_TRUE(waitFor([&] { return m_control->visualRect(m_control->GetModel()->index(1, 0)).height() > plain; }));
    EXPECT_EQ(m_control->visualRect(m_control->GetModel()->index(0, 0)).height(), plain); // no preview: as before

    // the strip below the second row's cells holds dark text pixels
    const QRect second = m_control->visualRect(m_control->GetModel()->index(1, 0));
    const QImage image = m_control->viewport()->grab().toImage();
    int dark = 0;
    // Starts where a row without preview would end, so the captions of the cells don't count. With
    // a plain height of 20 and the row's top at 20, the strip begins at y = 40.
    for (int y = second.top() + plain; y <= second.bottom(); ++y)
        for (int x = CXTPReportRecordItemPreview::kIndent; x < 200; ++x)
            if (image.pixelColor(x, y).lightness() < 160)
                ++dark;
    EXPECT_GT(dark, 10);
    EXPECT_TRUE(saveScreenshot(*m_control, QStringLiteral("report_control_preview")));
}

TEST_F(ReportControlCellsTest, SelectionChangesNotify)
{
    int changes = 0;
    m_control->SetSelectionChangedHandler([&] { ++changes; });
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, cell(0, 1).center());
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(m_control->viewport(), Qt::LeftButton, {}, cell(2, 1).center());
    // Selection is single here, so this click deselects row 0 and selects row 2, yet it counts as
    // one change.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(row(2)->IsSelected());
}

TEST_F(ReportControlCellsTest, RemovedCellsAndColumnsAreGone)
{
    CXTPReportRecord* record = row(0)->GetRecord();
    // Kept to tell by identity, not by text, which cell has moved to index 1.
    CXTPReportRecordItem* link = record->GetItem(2);
    record->RemoveItem(1);
    EXPECT_EQ(record->GetItemCount(), 2);
    EXPECT_EQ(record->GetItem(1), link); // the later cell moved down one index
    record->RemoveItem(7);                // nothing there
    EXPECT_EQ(record->GetItemCount(), 2);
    // The record now has two cells while three columns are shown, so the last column finds no cell
    // at its item index 2.
    m_control->UpdateRecord(record);
    record->RemoveAllItems();
    EXPECT_EQ(record->GetItemCount(), 0);

    CXTPReportColumns* columns = m_control->GetColumns();
    // The column about to go is made the sort column, so that its removal has to clear the sort as
    // well.
    columns->SetSortColumn(columns->GetAt(1), true);
    columns->Remove(1);
    // The first record is still listed without any cells, so this fill also covers an empty row.
    m_control->Populate();
    EXPECT_EQ(columns->GetCount(), 2);
    EXPECT_EQ(columns->GetSortColumn(), nullptr);
    EXPECT_EQ(m_control->GetModel()->columnCount(), 2);
    EXPECT_EQ(m_control->GetModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Action"));
}

namespace {

// A size cell: shows "2 KB", is edited as the plain number of bytes.
class CEditedSizeItem : public CXTPReportRecordItem {
public:
    explicit CEditedSizeItem(long long bytes) : m_bytes(bytes) {}
    // Whole kilobytes, rounded down: 2048 bytes show as "2 KB" and 2047 as "1 KB".
    CString GetCaption(CXTPReportColumn*) const override { return CString(std::to_string(m_bytes / 1024) + " KB"); }
    CString GetEditText(CXTPReportColumn*) const override { return CString(std::to_string(m_bytes)); }
    // The leading zero makes empty text read as 0 instead of throwing. It doesn't alter a number,
    // since stoll reads base 10 by default: "4096" becomes "04096", still 4096.
    void OnEditChanged(CXTPReportColumn*, const CString& text) override { m_bytes = std::stoll("0" + text.str()); }

private:
    long long m_bytes;
};

} // namespace

// Editing needs two permissions, the control's and the cell's own. The steps build on each other:
// the current cell and the committed texts carry over from one to the next.
TEST_F(ReportControlCellsTest, EditableCellsAreEditedOnlyWhereTheControlAllowsIt)
{
    CXTPReportModel* model = m_control->GetModel();
    CXTPReportRecord* record = row(1)->GetRecord();
    record->GetItem(1)->SetEditable(true);
    // Looks for a visible line edit because a closed editor is deleted later and may still be a
    // hidden child of the viewport.
    const auto editor = [&]() -> QLineEdit* {
        for (QLineEdit* line : m_control->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    };
    // off by default (the analysis view's lists): a cell's mark alone opens nothing
    EXPECT_FALSE(m_control->IsAllowEdit());
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    m_control->setCurrentIndex(model->index(1, 1));
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    QTest::keyClick(m_control.get(), Qt::Key_Return);
    QTest::mouseDClick(m_control->viewport(), Qt::LeftButton, {}, cell(1, 1).center());
    EXPECT_EQ(editor(), nullptr);
    // Writing through the model bypasses the view's edit keys, so the model has to refuse by
    // itself.
    EXPECT_FALSE(model->setData(model->index(1, 1), QStringLiteral("typed"), Qt::EditRole));
    EXPECT_EQ(record->GetItem(1)->GetCaption(nullptr).str(), "second");

    m_control->AllowEdit(true);
    EXPECT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    m_control->setCurrentIndex(model->index(1, 1));
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("second"));
    // The editor opens with its text selected, so typing replaces it: the result is "2nd", not
    // "second2nd".
    QTest::keyClicks(editor(), "2nd");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(record->GetItem(1)->GetCaption(nullptr).str(), "2nd");
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("2nd"));

    // a cell that stops being editable while its editor is open takes nothing
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "late");
    // Must come between typing and Return, so that the commit meets a cell that no longer accepts
    // it.
    record->GetItem(1)->SetEditable(false);
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(record->GetItem(1)->GetCaption(nullptr).str(), "2nd");
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);

    // a cell of its own edits its own text and takes the committed one
    auto* size = static_cast<CEditedSizeItem*>(record->AddItem(std::make_unique<CEditedSizeItem>(2048)));
    m_control->AddColumn(std::make_unique<CXTPReportColumn>(3, "Size", 80));
    size->SetEditable(true);
    m_control->setCurrentIndex(model->index(1, 3));
    QTest::keyClick(m_control.get(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(editor());
    // The editor is filled from GetEditText, so it holds the bytes and not the caption "2 KB".
    EXPECT_EQ(editor()->text(), QStringLiteral("2048"));
    QTest::keyClicks(editor(), "4096");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(model->data(model->index(1, 3)).toString(), QStringLiteral("4 KB"));
    // Escape drops the text
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "1");
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    // Had the typed "1" been committed, the cell would show "0 KB".
    EXPECT_EQ(model->data(model->index(1, 3)).toString(), QStringLiteral("4 KB"));
    // a control that goes with an editor open takes it along (the sanitizers watch)
    QTest::keyClick(m_control.get(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "8192");
    // The tester goes first, in the order the fixture's members would be destroyed. After the
    // control is gone, the record and size pointers are dead too.
    m_tester.reset();
    m_control.reset();
}
