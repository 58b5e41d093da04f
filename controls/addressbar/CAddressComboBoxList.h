// CAddressComboBoxList: the edit mode's drop-down list: the entries of the
// drives menu (documents, pictures, music, the computer with its volumes, ...),
// filled when the list opens and emptied when it closes; picking a line carries
// out that menu entry. It holds the menu object only while it is open. UI thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QListView>
#include <QStandardItemModel>

#include <vector>

namespace nspAddressComponent {

class CAddressComboBoxList : public QListView {
    Q_OBJECT
public:
    explicit CAddressComboBoxList(QWidget* parent = nullptr);
    ~CAddressComboBoxList() override;

    void setSupport(ITrelliqSupport* support) { m_support = support; }
    QStandardItemModel* lines() { return &m_lines; }

    // Asks the support for the drives menu and lists its entries; false without one.
    bool fill();
    void empty();
    // Carries out the menu entry of a line; false for no menu or a line outside.
    bool invoke(int line);
    int lineCount() const { return static_cast<int>(m_commandIds.size()); }
    bool isFilled() const { return m_menu != nullptr; }
    IContextMenu* menu() const { return m_menu; }
    // The menu command id of a line; 0 outside the lines.
    UINT commandIdOf(int line) const;

private:
    CComPtr<ITrelliqSupport> m_support;
    CComPtr<IContextMenu> m_menu;
    std::vector<UINT> m_commandIds; // the menu command id of every line
    QStandardItemModel m_lines;
};

} // namespace nspAddressComponent
