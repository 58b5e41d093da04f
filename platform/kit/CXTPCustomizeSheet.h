// CXTPCustomizeSheet: the kit's customize dialog for a frame's command bars:
// a toolbars page (visibility, reset to the toolbar resource), the commands
// page and, when added, the options page (large icons). The bars are in
// customise mode while it is shown. User-interface thread.
#pragma once

#include "CXTPCustomizeCommandsPage.h"

#include <QDialog>

class CXTPToolBar;
class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;

class KV_EXPORT CXTPCustomizeSheet : public QDialog {
    Q_OBJECT
public:
    // commandBars: not owned, outlives the sheet.
    explicit CXTPCustomizeSheet(CXTPCommandBars* commandBars, QWidget* parent = nullptr);
    ~CXTPCustomizeSheet() override;

    CXTPCustomizeCommandsPage* GetCommandsPage() const { return m_commandsPage; }
    // The kit's options page; adding it twice adds it once.
    void AddOptionsPage();
    // Shows the sheet modally with the bars in customise mode; the dialog's result.
    int DoModal();

    QTabWidget* pages() const { return m_pages; }
    QListWidget* toolbarList() const { return m_toolbarList; }
    QPushButton* resetButton() const { return m_resetButton; }
    QCheckBox* largeIconsBox() const { return m_largeIcons; }

private:
    void _fillToolbars();
    CXTPToolBar* _selectedToolBar() const;

    CXTPCommandBars* m_commandBars; // not owned
    QTabWidget* m_pages;            // child widgets from here on
    QListWidget* m_toolbarList;
    QPushButton* m_resetButton;
    CXTPCustomizeCommandsPage* m_commandsPage;
    QCheckBox* m_largeIcons = nullptr; // on the options page, once added
};
