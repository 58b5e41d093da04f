// CWizard: the page stack and its buttons.
#include "CWizard.h"

#include "CInstallerHost.h"
#include "CWizardPage.h"

#include <TextConv.h>
#include <common/SetupPage.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Runs the installer's pages as a stack with one shown at a time. The constructor builds every
// page up front but shows none through showPageAt, so the owner has to call that first; until then
// there is no current page and next returns false. Button clicks change the position, and messages
// for the plug-in, whether sent here or posted to a page, go through _deliver.
constexpr WPARAM kOkCommand = 1;
}

const std::vector<int>& CWizard::pageOrder()
{
    static const std::vector<int> s_order = {1, 23, 7, 15, 12};
    return s_order;
}

CWizard::CWizard(CInstallerHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("InstallerWizard"));
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    // Read once, here: a later change of the variable does not reach the folder page's edit field.
    const QString installFolder = toQString(host.variables().value("<InstallDir>").value_or(std::string()));
    for (int number : pageOrder()) {
        CWizardPage* made = CWizardPage::create(
            number, installFolder,
            [this](CWizardPage* target, UINT message, WPARAM wParam, LPARAM lParam) {
                return _deliver(target, message, wParam, lParam);
            },
            m_stack);
        m_stack->addWidget(made);
        m_pages.push_back(made);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("< Back"), this);
    m_next = new QPushButton(QStringLiteral("Next >"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // No range check is needed here, since showPageAt ignores a position outside the pages.
    connect(m_back, &QPushButton::clicked, this, [this] { showPageAt(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 400);
}

CWizardPage* CWizard::currentPage() const
{
    return m_index >= 0 && m_index < int(m_pages.size()) ? m_pages[std::size_t(m_index)] : nullptr;
}

// Looks up by page number, not position: 23 is the number of the page at position 1.
CWizardPage* CWizard::page(int number) const
{
    for (CWizardPage* candidate : m_pages)
        if (candidate->number() == number)
            return candidate;
    return nullptr;
}

void CWizard::showPageAt(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return;
    // The position and the buttons are set before the message goes out, so during WM_INITDIALOG
    // currentPage is already the page being shown. Going back to a page sends it the message
    // again.
    m_index = index;
    CWizardPage* shown = m_pages[std::size_t(index)];
    m_stack->setCurrentWidget(shown);
    m_back->setEnabled(index > 0);
    // With five pages the last position is 4, and 4 + 1 == 5 turns the button into "Finish".
    m_next->setText(index + 1 == int(m_pages.size()) ? QStringLiteral("Finish") : QStringLiteral("Next >"));
    _deliver(shown, WM_INITDIALOG, 0, 0);
}

bool CWizard::next()
{
    CWizardPage* shown = currentPage();
    if (!shown)
        return false;
    // The plug-in is asked before the wizard moves, and just the answer 1 holds the page; other
    // values let it go on.
    if (_deliver(shown, WM_COMMAND, kOkCommand, 0) == 1)
        return false; // the plug-in kept the page
    if (m_index + 1 == int(m_pages.size()))
        accept();
    else
        showPageAt(m_index + 1);
    return true;
}

int CWizard::_deliver(CWizardPage* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_host.onMessage(windowHandleOf(target), message, wParam, lParam, target->number());
}
