// CXTPCustomizeCommandsPage: the commands page of the kit's customize sheet:
// named categories, each holding copies of controls the user may pick from,
// shown as a category list beside the list of the chosen category's commands.
// User-interface thread.
#pragma once

#include "CXTPPopupBar.h"

#include <QWidget>

#include <memory>
#include <vector>

class CXTPCommandBars;
class QListWidget;

class KV_EXPORT CXTPCustomizeCommandsPage : public QWidget {
    Q_OBJECT
public:
    explicit CXTPCustomizeCommandsPage(CXTPCommandBars* commandBars, QWidget* parent = nullptr);
    ~CXTPCustomizeCommandsPage() override;

    // A new, empty category (at the end for -1); its bar takes the controls
    // (CXTPControls::Add of clones). Null for an empty name.
    CXTPCommandBar* InsertCategory(const CString& name, int before = -1);
    // The category of that name, or null.
    CXTPCommandBar* GetCategory(const CString& name) const;
    // The category for new menus: one popup control with the caption.
    void AddNewMenuCategory(const CString& caption);

    int GetCategoryCount() const { return int(m_categories.size()); }
    CString GetCategoryName(int index) const;
    QListWidget* categoryList() const { return m_categoryList; }
    QListWidget* commandList() const { return m_commandList; }

protected:
    // categories gain their controls after they are made: the list is filled when shown
    void showEvent(QShowEvent* event) override;

private:
    void _showCategory(int index);

    struct Category {
        CString name;
        std::unique_ptr<CXTPPopupBar> bar; // never shown: it only holds the controls
    };
    CXTPCommandBars* m_commandBars; // not owned
    std::vector<Category> m_categories;
    QListWidget* m_categoryList;    // child widgets
    QListWidget* m_commandList;
};
