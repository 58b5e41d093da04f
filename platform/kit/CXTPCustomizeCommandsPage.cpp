/*
 * Keeps named categories of command controls and shows them as two side-by-side lists, categories
 * on the left and the chosen category's commands on the right. Each category holds its controls in
 * a popup bar, and row n of the category list stands for m_categories[n], so both must be changed
 * together. Selecting a row rebuilds the command list from that category's bar. Callers usually
 * add controls after InsertCategory returns, so showing the page rebuilds the list once more.
 */
#include "CXTPCustomizeCommandsPage.h"

#include "CXTPCommandBars.h"

#include <TextConv.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Drops the mnemonic marks for list text, so "&File" is listed as "File".
QString s_plain(const CString& caption)
{
    return toQString(caption.view()).remove(QLatin1Char('&'));
}

} // namespace

CXTPCustomizeCommandsPage::CXTPCustomizeCommandsPage(CXTPCommandBars* commandBars, QWidget* parent)
    : QWidget(parent), m_commandBars(commandBars), m_categoryList(new QListWidget(this)),
      m_commandList(new QListWidget(this))
{
    setObjectName(QStringLiteral("KitCustomizeCommands"));
    m_categoryList->setObjectName(QStringLiteral("KitCustomizeCategories"));
    m_commandList->setObjectName(QStringLiteral("KitCustomizeCommandList"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Categories:"), this));
    left->addWidget(m_categoryList);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Commands:"), this));
    right->addWidget(m_commandList);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
    connect(m_categoryList, &QListWidget::currentRowChanged, this, [this](int row) { _showCategory(row); });
}

CXTPCustomizeCommandsPage::~CXTPCustomizeCommandsPage() = default;

CXTPCommandBar* CXTPCustomizeCommandsPage::InsertCategory(const CString& name, int before)
{
    if (name.IsEmpty())
        return nullptr;
    // Anything out of range appends: with 3 categories, both -1 and 7 become 3.
    if (before < 0 || before > GetCategoryCount())
        before = GetCategoryCount();
    Category category{name, std::make_unique<CXTPPopupBar>(m_commandBars)};
    category.bar->SetTitle(name);
    // Taken before the move below; the bar itself stays put on the heap, so the returned pointer
    // survives later growth of the vector.
    CXTPCommandBar* bar = category.bar.get();
    m_categories.insert(m_categories.begin() + before, std::move(category));
    m_categoryList->insertItem(before, s_plain(name));
    // The first category becomes the current row. That runs _showCategory at once, which is why
    // m_categories had to be filled before the list.
    if (m_categoryList->currentRow() < 0)
        m_categoryList->setCurrentRow(0);
    return bar;
}

// Compares the stored name, ampersands included, not the stripped list text. InsertCategory
// accepts duplicates, and the first in list order wins here.
CXTPCommandBar* CXTPCustomizeCommandsPage::GetCategory(const CString& name) const
{
    for (const Category& category : m_categories)
        if (category.name == name)
            return category.bar.get();
    return nullptr;
}

void CXTPCustomizeCommandsPage::AddNewMenuCategory(const CString& caption)
{
    if (CXTPCommandBar* bar = InsertCategory(caption))
        bar->GetControls()->Add(xtpControlPopup, 0, caption);
}

void CXTPCustomizeCommandsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With no categories the current row is -1, which just leaves the command list empty.
    _showCategory(m_categoryList->currentRow());
}

CString CXTPCustomizeCommandsPage::GetCategoryName(int index) const
{
    return index >= 0 && index < GetCategoryCount() ? m_categories[std::size_t(index)].name : CString();
}

void CXTPCustomizeCommandsPage::_showCategory(int index)
{
    m_commandList->clear();
    if (index < 0 || index >= GetCategoryCount())
        return;
    // the list is refilled whenever the category changes: categories may gain controls while shown
    const CXTPControls* controls = m_categories[std::size_t(index)].bar->GetControls();
    for (int i = 0; i < controls->GetCount(); ++i) {
        const CXTPControl* control = controls->GetAt(i);
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(control->action()->icon(), s_plain(control->GetCaption()), m_commandList);
        // The control's id travels with the row, so a chosen item can be traced back to its
        // command.
        item->setData(Qt::UserRole, control->GetID());
    }
}
