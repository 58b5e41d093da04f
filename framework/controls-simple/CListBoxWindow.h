// CListBoxWindow: the list box's widget, a single-selection list of text
// rows. It reports to its owner control: a selection the user changes as the
// list's selection-change command, a double click on a row as OnDoubleClick
// with that row. Changes the control makes itself are not reported (it
// blocks the widget's signals while it makes them). User-interface thread.
#pragma once

#include <QListWidget>

class CDListBox;

class CListBoxWindow : public QListWidget {
public:
    CListBoxWindow(CDListBox* owner, QWidget* parent);

    CDListBox* owner() const { return m_owner; }
    // The selected row, -1 when none.
    int selectedRow() const;
    // Selects the row; a row outside the list clears the selection.
    void selectRow(int row);

private:
    CDListBox* m_owner; // not counted: the control owns this window and deletes it before it goes
};
