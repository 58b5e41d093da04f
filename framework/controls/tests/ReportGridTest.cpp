// The report grid: columns, rows and cells from the descriptor and from
// scripts, row and cell objects that keep addressing their own row and cell
// after removals and sorting, check, link and preview cells driven by real
// clicks and keys, editable cells edited in place, icons found below the
// root path only, Create failing when either collection cannot be made, the
// default size, and screenshots.
#include "RichControlTestSupport.h"

#include <framework/controls/CDReportControl.h>

#include <core/tests/GuiTestSupport.h>

#include <com/ComObject.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>

#include <fstream>
#include <functional>

namespace {

const char* const kScript =
    "function run(code) { return String(eval(code)); }"
    "function state(row, index) { log.push(this.name + ':state ' + row + ',' + index); }"
    "function click(row, index) { log.push(this.name + ':click ' + row + ',' + index); }"
    "function dbl(row, index) { log.push(this.name + ':double ' + row + ',' + index); }"
    "function selection() { log.push(this.name + ':selection'); }"
    // three rows of a check cell, a name and a link, the names b, c, a
    "function fill(grid) {"
    "  grid.Columns.AddItem('Done', 60); grid.Columns.AddItem('Name', 120, true, true);"
    "  grid.Columns.AddItem('Action', 80);"
    "  var names = ['b', 'c', 'a'];"
    "  for (var i = 0; i < 3; ++i) { var cells = grid.Rows.AddItem().Items;"
    "    cells.AddItem('row ' + names[i], true); cells.AddItem(names[i]); cells.AddItem('More', false, true); } }"
    "function cell(grid, row, index) { return grid.Rows.Item(row).Items.Item(index); }";

const std::string kGrid = "<ReportControl Name=\"grid\" Width=\"300\" Height=\"160\" OnItemStateChanged=\"state\""
                          " OnItemClick=\"click\" OnItemDoubleClick=\"dbl\" OnSelectionChanged=\"selection\"/>";

// An engine that forwards everything to a real one but whose object loader
// fails its n-th CreateObject call (counting from 1; 0: none fails).
class CFailingLoader : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CFailingLoader)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CComPtr<IDispatch> real;
    int failAt = 0;
    int calls = 0;

    HRESULT GetTypeInfoCount(UINT* count) noexcept override { return real->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** info) noexcept override { return real->GetTypeInfo(i, l, info); }
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) noexcept override
    {
        return real->GetIDsOfNames(iid, names, n, l, ids);
    }
    HRESULT Invoke(DISPID id, REFIID iid, LCID l, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* e,
                   UINT* arg) noexcept override
    {
        if (++calls == failAt)
            return E_OUTOFMEMORY;
        return real->Invoke(id, iid, l, flags, params, result, e, arg);
    }
};

class CLoaderFailingEngine : public CComObjectRoot, public IDEngine, public IDispatch {
public:
    BEGIN_COM_MAP(CLoaderFailingEngine)
    COM_INTERFACE_ENTRY(IDEngine)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CComPtr<IDEngine> real;
    CComPtr<IDispatch> loader;

    HRESULT GetControl(BSTR name, IDControl** out) noexcept override { return real->GetControl(name, out); }
    HRESULT CreateControl(BSTR type, VARIANT param, IDControl* parent, IDControl** ctl) noexcept override
    {
        return real->CreateControl(type, param, parent, ctl);
    }
    HRESULT CleanUp() noexcept override { return S_OK; }
    HRESULT Initialize(LONG_PTR, VARIANT) noexcept override { return E_NOTIMPL; }
    HRESULT MessageBox(BSTR, BSTR, LONG, LONG, LONG*) noexcept override { return E_NOTIMPL; }
    HRESULT AddNamedItem(BSTR, IDispatch*) noexcept override { return E_NOTIMPL; }
    HRESULT GetNamedItem(BSTR, IDispatch**) noexcept override { return E_NOTIMPL; }
    HRESULT EnumNamedItems(IEnumString**) noexcept override { return E_NOTIMPL; }
    HRESULT GetRootPath(BSTR* out) noexcept override { return real->GetRootPath(out); }
    HRESULT SetRootPath(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT GetScriptEngine(IDispatch** out) noexcept override { return real->GetScriptEngine(out); }
    HRESULT get_vocabra(IDispatch** out) noexcept override { return real->get_vocabra(out); }
    HRESULT put_vocabra(IDispatch*) noexcept override { return E_NOTIMPL; }
    HRESULT SetTimer(UINT, LONG, VARIANT_BOOL, IDispatch*) noexcept override { return E_NOTIMPL; }
    HRESULT get_manager(IDispatch**) noexcept override { return E_NOTIMPL; }
    HRESULT put_manager(IDispatch*) noexcept override { return E_NOTIMPL; }
    HRESULT get_resourcesManager(IDispatch**) noexcept override { return E_NOTIMPL; }
    HRESULT get_objectLoader(IDispatch** out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = loader;
        loader->AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace

class ReportGridTest : public RichControlTest {
protected:
    DHReportControl* report(const char16_t* name = u"grid")
    {
        CComPtr<IDReportControl> typed = as<IDReportControl>(name);
        return static_cast<CDReportControl*>(typed.p)->reportWindow();
    }
    std::string js(const std::string& code) { return text(u"run", {CComVariant(code.c_str())}); }
    // The names the report shows, top to bottom (the second column's captions).
    std::string shownNames()
    {
        std::string names;
        CXTPReportRows* rows = report()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            const CXTPReportRecordItem* item = rows->GetAt(i)->GetRecord()->GetItem(1);
            names += item ? item->GetCaption(nullptr).str() : "?";
        }
        return names;
    }
    QRect cellRect(int shownRow, int column)
    {
        return report()->GetItemRect(report()->GetRows()->GetAt(shownRow), report()->GetColumns()->GetAt(column));
    }
    QPoint checkBoxOf(int shownRow)
    {
        QStyleOptionViewItem option;
        option.initFrom(report()->viewport());
        option.rect = cellRect(shownRow, 0);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return report()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, report()).center();
    }
    void showWindow()
    {
        control(u"main")->Pack(VARIANT_TRUE);
        widget(u"main")->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(u"main")));
    }
};

TEST_F(ReportGridTest, RowsAndCellsKeepTheirOwnRecordAfterRemovalsAndSorting)
{
    ASSERT_EQ(build(kGrid, kScript), S_OK);
    call(u"run", {CComVariant("fill(grid); r0 = grid.Rows.Item(0); r1 = grid.Rows.Item(1);"
                              " r2 = grid.Rows.Item(2); link1 = cell(grid, 1, 2); name1 = cell(grid, 1, 1)")});
    QAbstractItemModelTester tester(report()->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(shownNames(), "bca");
    // each step, then what the scripts' objects and the report show
    struct Step {
        const char* action;
        const char* probe;
        const char* expected;
        const char* shown;
    };
    const Step steps[] = {
        {"", "r1.Items.Item(1).text + r2.Items.Item(1).text", "ca", "bca"},
        // a removed row takes only its own record
        {"grid.Rows.RemoveItem(0)", "r1.Items.Item(1).text + r2.Items.Item(1).text", "ca", "ca"},
        {"", "grid.Rows.Count", "2", "ca"},
        {"r1.Items.Item(1).text = 'c2'", "r1.Items.Item(1).text", "c2", "c2a"},
        // sorting by name moves the rows; the objects stay with their records
        {"", "r2.Items.Item(1).text", "a", "c2a"},
        {"r2.Selected = true", "r2.Selected + ',' + r1.Selected", "true,false", "c2a"},
        // a removed cell is gone from its row: the link moves into its place
        {"r1.Items.RemoveItem(1)", "name1.text + '|' + link1.text + '|' + r1.Items.Count", "|More|2", "Morea"},
        {"link1.text = 'Less'", "link1.text", "Less", "Lessa"},
        {"name1.text = 'ghost'", "name1.text", "", "Lessa"}, // the removed cell writes nowhere
        // a removed row's objects read nothing and touch no other row
        {"grid.Rows.RemoveItem(0)", "link1.text + '|' + r2.Items.Item(1).text", "|a", "a"},
        {"r1.Selected = true", "r2.Selected", "true", "a"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        if (*step.action)
            js(step.action);
        EXPECT_EQ(js(step.probe), step.expected) << step.probe;
        EXPECT_EQ(shownNames(), step.shown);
        if (std::string(step.action) == "r1.Items.Item(1).text = 'c2'") {
            // sort descending by the name column through the header
            CXTPReportColumns* columns = report()->GetColumns();
            columns->SetSortColumn(columns->GetAt(1), false);
            report()->Populate();
            ASSERT_EQ(shownNames(), "c2a");
            columns->SetSortColumn(columns->GetAt(1), true);
            report()->Populate();
            ASSERT_EQ(shownNames(), "ac2");
            EXPECT_EQ(js("r1.Items.Item(1).text + r2.Items.Item(1).text"), "c2a"); // not swapped
            columns->SetSortColumn(columns->GetAt(1), false);
            report()->Populate();
        }
    }
}

TEST_F(ReportGridTest, CreateFailsWhenEitherCollectionCannotBeMade)
{
    ASSERT_EQ(build("", kScript), S_OK);
    // the loader's first call makes the children's collection (silently absent
    // when it fails), the second the columns' and the third the rows'
    for (const int failAt : {2, 3, 0}) {
        SCOPED_TRACE(failAt);
        CComObject<CFailingLoader>* loader = nullptr;
        ASSERT_EQ(CComObject<CFailingLoader>::CreateInstance(&loader), S_OK);
        CComPtr<IDispatch> loaderHolder(loader);
        ASSERT_EQ(m_engine->get_objectLoader(&loader->real), S_OK);
        loader->failAt = failAt;
        CComObject<CLoaderFailingEngine>* engine = nullptr;
        ASSERT_EQ(CComObject<CLoaderFailingEngine>::CreateInstance(&engine), S_OK);
        CComPtr<IDEngine> engineHolder(engine);
        engine->real = m_engine;
        engine->loader = loaderHolder;

        CComObject<CDReportControl>* grid = nullptr;
        ASSERT_EQ(CComObject<CDReportControl>::CreateInstance(&grid), S_OK);
        CComPtr<IDReportControl> gridHolder(grid);
        grid->SetEngine(static_cast<IDispatch*>(engine));
        VARIANT_BOOL result = VARIANT_TRUE;
        const HRESULT hr = grid->Create(nullptr, nullptr, 0, &result);
        CComPtr<IDispatch> columns, rows;
        grid->get_Columns(&columns);
        grid->get_Rows(&rows);
        if (failAt == 0) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            EXPECT_TRUE(columns && rows);
        } else {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(result, VARIANT_FALSE);
            EXPECT_FALSE(columns || rows); // nothing half made is kept
            EXPECT_EQ(grid->reportWindow(), nullptr);
        }
        grid->CleanUp();
    }
}

TEST_F(ReportGridTest, CheckLinkAndPreviewCellsFireTheirEvents)
{
    ASSERT_EQ(build(kGrid, kScript), S_OK);
    call(u"run", {CComVariant("fill(grid); grid.Rows.Item(1).Items.AddItem('A note on c', false, false, -1, true)")});
    showWindow();
    events();
    EXPECT_EQ(js("cell(grid, 0, 0).Checked"), "false");
    QTest::mouseClick(report()->viewport(), Qt::LeftButton, {}, checkBoxOf(1));
    EXPECT_EQ(events(), "grid:state 1,0"); // a click on a box does not select
    EXPECT_EQ(js("cell(grid, 1, 0).Checked"), "true");
    QTest::mouseClick(report()->viewport(), Qt::LeftButton, {}, cellRect(2, 2).center());
    EXPECT_EQ(events(), "grid:selection,grid:click 2,2");
    QTest::mouseDClick(report()->viewport(), Qt::LeftButton, {}, cellRect(2, 1).center());
    EXPECT_EQ(events(), "grid:double 2,1");

    // Space on a plain cell: the row's first check box, then the row's link
    report()->setFocus();
    report()->setCurrentIndex(report()->GetModel()->index(0, 1));
    events();
    QTest::keyClick(report(), Qt::Key_Space);
    EXPECT_EQ(events(), "grid:state 0,0,grid:click 0,2");
    EXPECT_EQ(js("cell(grid, 0, 0).Checked"), "true");
    // Space on the check cell toggles it; on the link cell clicks it
    report()->setCurrentIndex(report()->GetModel()->index(0, 0));
    events();
    QTest::keyClick(report(), Qt::Key_Space);
    EXPECT_EQ(events(), "grid:state 0,0,grid:click 0,2");
    EXPECT_EQ(js("cell(grid, 0, 0).Checked"), "false");
    report()->setCurrentIndex(report()->GetModel()->index(0, 2));
    events();
    QTest::keyClick(report(), Qt::Key_Space);
    EXPECT_EQ(events(), "grid:click 0,2");
    // a script's change is remembered: it fires nothing and the next click does
    js("cell(grid, 2, 0).Checked = true");
    QTest::mouseClick(report()->viewport(), Qt::LeftButton, {}, checkBoxOf(2));
    EXPECT_EQ(js("cell(grid, 2, 0).Checked"), "false");
    EXPECT_EQ(events(), "grid:state 2,0");

    // the preview cell is the row's preview text, not a cell of its own
    EXPECT_EQ(report()->GetRows()->GetAt(1)->GetRecord()->GetItemCount(), 3);
    EXPECT_EQ(js("cell(grid, 1, 3).text"), "A note on c");
    EXPECT_GT(report()->visualRect(report()->GetModel()->index(1, 0)).height(),
              report()->visualRect(report()->GetModel()->index(0, 0)).height());
    // a link's text change keeps the link over the whole caption
    js("cell(grid, 0, 2).text = 'Details'");
    EXPECT_EQ(report()->GetRows()->GetAt(0)->GetRecord()->GetItem(2)->GetHyperlinkAt(0)->length, 7);
}

TEST_F(ReportGridTest, ParameterShapesOfColumnsRowsAndCells)
{
    ASSERT_EQ(build(kGrid, kScript), S_OK);
    struct Case {
        const char* call;
        const char* probe;
        const char* expected;
    };
    const Case cases[] = {
        {"grid.Columns.AddItem('Only')", "grid.Columns.Count", "1"},
        {"grid.Columns.AddItem(5)", "grid.Columns.Count", "1"},            // a caption that is no text
        {"grid.Columns.AddItem('w', 'wide')", "grid.Columns.Count", "1"},  // a width that is no number
        {"grid.Columns.AddItem('a', 1, true, false, 1)", "grid.Columns.Count", "1"}, // five values
        {"grid.Columns.Insert(0, 'x')", "grid.Columns.Count", "1"},        // inside: no column
        {"row = grid.Rows.AddItem(1, 2)", "grid.Rows.Count", "1"},     // the values are not used
        {"row.Items.AddItem('x', true)", "row.Items.Count", "1"},
        {"row.Items.AddItem('x', 'yes')", "row.Items.Count", "1"},         // a check that is no boolean
        {"row.Items.AddItem('i', false, false, 'n')", "row.Items.Count", "1"}, // an icon that is no number
        {"row.Items.AddItem()", "row.Items.Count", "1"},
        {"row.Items.AddItem('a', false, false, -1, false, true, 7)", "row.Items.Count", "1"},
        {"row.Items.AddItem('e', false, false, 0, false, true)", "row.Items.Count", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        js(c.call);
        EXPECT_EQ(js(c.probe), c.expected);
    }
    CXTPReportColumn* only = report()->GetColumns()->GetAt(0);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->GetWidth(), 50);
    EXPECT_TRUE(only->IsAutoSize()); // not resizable: sized automatically
    EXPECT_FALSE(only->IsSortable());
    CXTPReportRecord* record = report()->GetRows()->GetAt(0)->GetRecord();
    EXPECT_TRUE(record->GetItem(0)->GetHasCheckbox());
    EXPECT_FALSE(record->GetItem(0)->IsChecked());
    EXPECT_TRUE(record->GetItem(1)->IsEditable());
    EXPECT_TRUE(record->GetItem(1)->GetIcon().isNull()); // no icons were declared
    js("grid.Columns.RemoveItem(0)");
    EXPECT_EQ(report()->GetColumns()->GetCount(), 0);
    js("grid.Rows.RemoveAll()");
    EXPECT_EQ(report()->GetRows()->GetCount(), 0);
}

TEST_F(ReportGridTest, DescriptorIconsBelowTheRootPathAndTheDefaultSize)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ASSERT_TRUE(pixmap.save(root.filePath("tick.png")));
    QTemporaryDir outside;
    ASSERT_TRUE(pixmap.save(outside.filePath("away.png")));
    const std::string away = QDir(root.path()).relativeFilePath(outside.filePath("away.png")).toStdString();
    const std::string definition =
        "<dialog><Form Name=\"main\" Width=\"400\" Height=\"300\">"
        "<ReportControl Name=\"grid\"><ImageList><Icon Src=\"a.i\"/><Icon Src=\"" + away + "\"/>"
        "<Icon Src=\"missing.png\"/><Icon Src=\"tick.png\"/></ImageList>"
        "<Columns><Column Text=\"Task\" Width=\"90\"/><Column Text=\"State\"/></Columns>"
        "<Rows><Row><Item Text=\"Scan\" Check=\"true\"/><Item Text=\"Open\" Link=\"true\"/></Row>"
        "<Row><Item Text=\"Clean\"/></Row></Rows></ReportControl></Form>"
        "<script><![CDATA[function run(code) { return String(eval(code)); }]]></script></dialog>";
    const QString path = root.filePath("grid.dialog");
    std::ofstream(path.toStdString()) << definition;
    ASSERT_EQ(run(path.toStdString()), S_OK);
    EXPECT_EQ(report()->IconCount(), 1); // a.i too short, the one outside and the missing one skipped
    EXPECT_EQ(report()->IconAt(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(report()->GetColumns()->GetCount(), 2);
    EXPECT_EQ(report()->GetColumns()->GetAt(0)->GetWidth(), 90);
    EXPECT_EQ(report()->GetColumns()->GetAt(1)->GetWidth(), 50);
    EXPECT_EQ(report()->GetRows()->GetCount(), 2);
    CXTPReportRecord* first = report()->GetRows()->GetAt(0)->GetRecord();
    EXPECT_TRUE(first->GetItem(0)->GetHasCheckbox());
    EXPECT_EQ(first->GetItem(1)->GetHyperlinksCount(), 1);
    EXPECT_EQ(text(u"run", {CComVariant("grid.Rows.Item(1).Items.Item(0).text")}), "Clean");
    EXPECT_EQ(width(u"grid"), 250);
    EXPECT_EQ(height(u"grid"), 100);
}

TEST_F(ReportGridTest, ScreenshotWithCheckLinkAndPreviewCells)
{
    ASSERT_EQ(build("<ReportControl Name=\"grid\" Width=\"390\" Height=\"200\"/>", kScript), S_OK);
    call(u"run", {CComVariant("grid.Columns.AddItem('Clean up', 90); grid.Columns.AddItem('Folder', 170);"
                              "grid.Columns.AddItem('Action', 110);"
                              "var rows = [['Caches', '~/.cache', 'Open folder', 'Files programs can make again.'],"
                              " ['Trash', '~/.local/share/Trash', 'Empty', ''],"
                              " ['Downloads', '~/Downloads', 'Show', 'Older than 90 days.']];"
                              "for (var i = 0; i < rows.length; ++i) { var cells = grid.Rows.AddItem().Items;"
                              "  cells.AddItem(rows[i][0], true); cells.AddItem(rows[i][1]);"
                              "  cells.AddItem(rows[i][2], false, true);"
                              "  if (rows[i][3]) cells.AddItem(rows[i][3], false, false, -1, true); }"
                              "grid.Rows.Item(0).Items.Item(0).Checked = true; grid.Rows.Item(1).Selected = true")});
    showWindow();
    const QImage image = widget(u"main")->grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString((screenshotFolder() / "reportgrid_cells.png").string())));
}

// Cells added as editable are edited in place: a click on the focused cell, F2,
// Enter or a double click opens a line editor over the cell with its text;
// Enter, Tab or leaving commits into the cell (the script reads it), Escape
// drops it; other cells never open one.
class ReportGridEditingTest : public ReportGridTest {
protected:
    // Names (not editable), notes (editable) and links, three rows; a text box after the grid.
    void SetUp() override
    {
        ReportGridTest::SetUp();
        ASSERT_EQ(build(kGrid + "<TextBox Name=\"after\" Width=\"80\" Height=\"20\"/>", kScript), S_OK);
        call(u"run", {CComVariant("grid.Columns.AddItem('Name', 90); grid.Columns.AddItem('Note', 120);"
                                  "grid.Columns.AddItem('Action', 70);"
                                  "var rows = [['Caches', 'keep'], ['Trash', 'empty weekly'], ['Downloads', '']];"
                                  "for (var i = 0; i < rows.length; ++i) { var cells = grid.Rows.AddItem().Items;"
                                  "  cells.AddItem(rows[i][0]); cells.AddItem(rows[i][1], false, false, -1, false, true);"
                                  "  cells.AddItem('More', false, true); }")});
        showWindow();
        QWidget* window = report()->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        focusCell(0, 0);
        events();
    }
    void focusCell(int row, int column)
    {
        report()->setFocus();
        ASSERT_TRUE(waitFor([&] { return report()->hasFocus(); }));
        report()->setCurrentIndex(report()->GetModel()->index(row, column));
    }
    // The open editor, or null (a closed one is hidden until it is deleted).
    QLineEdit* editor()
    {
        for (QLineEdit* line : report()->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    }
    std::string note(int row) { return js("cell(grid, " + std::to_string(row) + ", 1).text"); }
    void clickCell(int row, int column)
    {
        QTest::mouseClick(report()->viewport(), Qt::LeftButton, {}, cellRect(row, column).center());
    }
};

TEST_F(ReportGridEditingTest, EachWayOfOpeningAnEditorHoldsTheCellsTextOverTheCell)
{
    struct Case {
        const char* how;
        std::function<void()> open;
        const char* events;
    };
    const Case cases[] = {
        {"F2", [&] { QTest::keyClick(report(), Qt::Key_F2); }, ""},
        {"Enter", [&] { QTest::keyClick(report(), Qt::Key_Return); }, ""},
        {"keypad Enter", [&] { QTest::keyClick(report(), Qt::Key_Enter, Qt::KeypadModifier); }, ""},
        // a double click opens at once and still reaches the script
        {"double click", [&] { QTest::mouseDClick(report()->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center()); },
         "grid:selection,grid:double 1,1"},
        // a click on the focused cell opens once no second click came
        {"click on the focused cell", [&] { clickCell(1, 1); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // a double click needs no focused cell
        focusCell(std::string(c.how) == "double click" ? 0 : 1, 1);
        events();
        c.open();
        ASSERT_TRUE(waitFor([&] { return editor() != nullptr; }));
        EXPECT_EQ(editor()->text(), "empty weekly");
        EXPECT_TRUE(cellRect(1, 1).contains(editor()->geometry().center()));
        EXPECT_EQ(report()->currentIndex(), report()->GetModel()->index(1, 1));
        EXPECT_EQ(events(), c.events);
        QTest::keyClick(editor(), Qt::Key_Escape);
        ASSERT_EQ(editor(), nullptr);
        EXPECT_EQ(note(1), "empty weekly");
    }
    // a click on a cell that was not focused only focuses it: the next click edits
    focusCell(0, 1);
    clickCell(2, 1);
    EXPECT_EQ(report()->currentIndex(), report()->GetModel()->index(2, 1));
    EXPECT_EQ(editor(), nullptr);
    clickCell(2, 1);
    ASSERT_TRUE(waitFor([&] { return editor() != nullptr; }));
    EXPECT_EQ(editor()->text(), "");
    QTest::keyClick(editor(), Qt::Key_Escape);
}

TEST_F(ReportGridEditingTest, EnterTabAndLeavingCommitEscapeDrops)
{
    // Enter: the caption, the script's text and the drawn cell change
    focusCell(0, 1);
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "keep 30 days");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(note(0), "keep 30 days");
    EXPECT_EQ(report()->GetModel()->data(report()->GetModel()->index(0, 1)).toString(), "keep 30 days");
    EXPECT_TRUE(report()->hasFocus()); // Enter stays in the grid

    // leaving: a click on another cell commits
    focusCell(1, 1);
    QTest::keyClick(report(), Qt::Key_Return);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "never");
    clickCell(0, 0);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(note(1), "never");

    // Tab commits and moves on to the next control, as Tab on the grid does
    focusCell(2, 1);
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "read later");
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(note(2), "read later");
    EXPECT_EQ(QApplication::focusWidget(), widget(u"after"));

    // Escape leaves the caption as it was
    focusCell(1, 1);
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "lost");
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(note(1), "never");
    EXPECT_TRUE(report()->hasFocus());
    // the script's own text shows in the next editor
    js("cell(grid, 1, 1).text = 'from the script'");
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), "from the script");
    QTest::keyClick(editor(), Qt::Key_Escape);
}

TEST_F(ReportGridEditingTest, OtherCellsNeverOpenAnEditor)
{
    CXTPReportModel* model = report()->GetModel();
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    // names and links: keys, double clicks and clicks on the focused cell
    for (const int column : {0, 2}) {
        SCOPED_TRACE(column);
        focusCell(0, column);
        QTest::keyClick(report(), Qt::Key_F2);
        QTest::keyClick(report(), Qt::Key_Return);
        QTest::mouseDClick(report()->viewport(), Qt::LeftButton, {}, cellRect(0, column).center());
        EXPECT_EQ(editor(), nullptr);
        clickCell(0, column);
        clickCell(0, column);
    }
    EXPECT_EQ(events(), "grid:double 0,0,grid:double 0,2,grid:click 0,2,grid:click 0,2");
    // the clicks started nothing: a click on an editable focused cell opens after them, on that cell
    focusCell(1, 1);
    clickCell(1, 1);
    ASSERT_TRUE(waitFor([&] { return editor() != nullptr; }));
    EXPECT_EQ(editor()->text(), "empty weekly");
    QTest::keyClick(editor(), Qt::Key_Escape);

    // a removed cell is gone: the link that takes its place is not edited, and
    // an editor open over it when it went commits nowhere
    js("r0 = grid.Rows.Item(0); n0 = r0.Items.Item(1)");
    focusCell(0, 1);
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "gone");
    js("r0.Items.RemoveItem(1)");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(js("n0.text + '|' + r0.Items.Item(1).text"), "|More");
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    QTest::keyClick(report(), Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(ReportGridEditingTest, ScreenshotWithAnOpenEditor)
{
    focusCell(1, 1);
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "every Monday");
    const QImage image = widget(u"main")->grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString((screenshotFolder() / "reportgrid_editing.png").string())));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(note(1), "every Monday");
    // the dialog closes (at the end of the test) with an editor open
    QTest::keyClick(report(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), "unsaved");
}
