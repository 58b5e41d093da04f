// CListBoxWindow: see CListBoxWindow.h.
#include "CListBoxWindow.h"

#include "CDListBox.h"

namespace {

constexpr UINT kSelectionChange = 1; // LBN_SELCHANGE

} // namespace

// Routes the widget's signals to the owner, which must outlive this window because both lambdas
// call it without a check.
CListBoxWindow::CListBoxWindow(CDListBox* owner, QWidget* parent) : QListWidget(parent), m_owner(owner)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);
    // Qt emits this for selection changes made by code as well, so code that wants silence must
    // block signals around them.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        VARIANT_BOOL handled = VARIANT_FALSE;
        m_owner->OnCommand(kSelectionChange, &handled);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        // Uses the selected row instead of the signal's item, and reports nothing when no row is
        // selected.
        if (const int row = selectedRow(); row >= 0)
            m_owner->OnDoubleClick(row);
    });
}

int CListBoxWindow::selectedRow() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

// With three rows, both -1 and 3 clear the selection. The current row is reset too, so no row
// keeps the keyboard position.
void CListBoxWindow::selectRow(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}
