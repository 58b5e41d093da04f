/*
 * Builds a tabbed dialog that edits a frame's command bars directly: ticking a toolbar shows or
 * hides it, Reset restores the selected one, and the large icons box resizes them all. Changes
 * apply at once, so closing the dialog neither commits nor undoes anything. Rows of the toolbar
 * list match bar indexes in the command bars object, and the handlers rely on that to find their
 * bar. DoModal turns customize mode on around the dialog's event loop and refreshes the list
 * first.
 */
#include "CXTPCustomizeSheet.h"

#include "CXTPCommandBars.h"

#include <TextConv.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 24;

} // namespace

CXTPCustomizeSheet::CXTPCustomizeSheet(CXTPCommandBars* commandBars, QWidget* parent)
    : QDialog(parent), m_commandBars(commandBars), m_pages(new QTabWidget(this)),
      m_toolbarList(new QListWidget), m_resetButton(new QPushButton(tr("&Reset"))),
      m_commandsPage(new CXTPCustomizeCommandsPage(commandBars))
{
    setObjectName(QStringLiteral("KitCustomizeSheet"));
    setWindowTitle(tr("Customize"));
    m_toolbarList->setObjectName(QStringLiteral("KitCustomizeToolbars"));
    m_resetButton->setObjectName(QStringLiteral("KitCustomizeReset"));

    auto* toolbarsPage = new QWidget;
    auto* toolbarsLayout = new QHBoxLayout(toolbarsPage);
    toolbarsLayout->addWidget(m_toolbarList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_resetButton);
    buttons->addStretch(1);
    toolbarsLayout->addLayout(buttons);
    m_pages->addTab(toolbarsPage, tr("Toolbars"));
    m_pages->addTab(m_commandsPage, tr("Commands"));

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    // A Close button has the reject role, so closing this way ends exec() with QDialog::Rejected.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(close);

    _fillToolbars();
    // Fires for any change to an item, not only its tick, so code that edits rows must block the
    // list's signals as _fillToolbars does.
    connect(m_toolbarList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (CXTPToolBar* bar = m_commandBars ? m_commandBars->GetAt(m_toolbarList->row(item)) : nullptr)
            bar->SetVisible(item->checkState() == Qt::Checked);
    });
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        // A non-null result also proves m_commandBars is set, so it needs no check of its own.
        if (CXTPToolBar* bar = _selectedToolBar())
            m_commandBars->ResetBar(bar);
    });
}

CXTPCustomizeSheet::~CXTPCustomizeSheet() = default;

void CXTPCustomizeSheet::_fillToolbars()
{
    // Rows join the list before their tick is set. Unblocked, the setFlags call below would
    // already emit itemChanged while the row still reads as unchecked, and the handler would hide
    // the bar.
    const QSignalBlocker blocker(m_toolbarList);
    m_toolbarList->clear();
    const int count = m_commandBars ? m_commandBars->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        CXTPToolBar* bar = m_commandBars->GetAt(i);
        auto* item = new QListWidgetItem(toQString(bar->GetTitle().view()), m_toolbarList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->IsVisible() ? Qt::Checked : Qt::Unchecked);
    }
    if (count > 0)
        m_toolbarList->setCurrentRow(0);
}

CXTPToolBar* CXTPCustomizeSheet::_selectedToolBar() const
{
    return m_commandBars ? m_commandBars->GetAt(m_toolbarList->currentRow()) : nullptr;
}

void CXTPCustomizeSheet::AddOptionsPage()
{
    // The checkbox pointer doubles as the mark that the page has been added.
    if (m_largeIcons)
        return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("KitCustomizeOptions"));
    m_largeIcons = new QCheckBox(tr("&Large icons"), page);
    m_largeIcons->setObjectName(QStringLiteral("KitCustomizeLargeIcons"));
    const CXTPToolBar* first = m_commandBars ? m_commandBars->GetAt(0) : nullptr;
    // The first bar stands for all of them: a width of 24 ticks the box, 16 leaves it clear. This
    // is done before the connect below, so showing the present state resizes nothing.
    m_largeIcons->setChecked(first && first->GetIconSize().width() >= kLargeIcon);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_largeIcons);
    layout->addStretch(1);
    m_pages->addTab(page, tr("Options"));
    connect(m_largeIcons, &QCheckBox::toggled, this, [this](bool large) {
        const int size = large ? kLargeIcon : kSmallIcon;
        for (int i = 0; m_commandBars && i < m_commandBars->GetCount(); ++i)
            m_commandBars->GetAt(i)->SetIconSize(QSize(size, size));
    });
}

int CXTPCustomizeSheet::DoModal()
{
    if (m_commandBars)
        m_commandBars->SetCustomizeMode(true);
    // Bars may have been added, shown or hidden since the constructor filled the list.
    _fillToolbars();
    // Blocks until the dialog is closed, so customize mode lasts exactly as long as this call.
    const int result = exec();
    if (m_commandBars)
        m_commandBars->SetCustomizeMode(false);
    return result;
}
