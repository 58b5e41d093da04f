// CWizardPage: the host's five pages and the delivery of posted messages.
#include "CWizardPage.h"

#include <common/SetupPage.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Builds the widgets of each wizard page and passes posted messages on from the page.
// CWizardPage::create picks a builder by page number, and the builder gives the controls the ids
// under which pageControl can find them. Once built, a page does nothing with page messages
// itself: event unpacks them and calls the sink given at construction.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

// An id of 0 means the label gets no id, for texts that need not be found later.
QLabel* textLabel(const QString& text, QWidget* parent, int id = 0)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (id)
        setControlId(label, id);
    return label;
}

void buildLanguagePage(CWizardPage* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Language"), page));
    layout->addWidget(textLabel(QStringLiteral("Choose the language of the program:"), page));
    auto* list = new QListWidget(page);
    // The folder page's edit field has id 10 too. The two do not clash because a control is looked
    // up within one page.
    setControlId(list, 10);
    for (const char* name : {"English", "Deutsch", "Français", "Русский"})
        list->addItem(QString::fromUtf8(name));
    list->setCurrentRow(0);
    layout->addWidget(list);
}

void buildSystemTestsPage(CWizardPage* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("System tests"), page));
    layout->addWidget(textLabel(QStringLiteral("The installer has checked whether this computer can run the program."), page));
    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    // One test: its icon, its text and an optional warning. A 0 in textId leaves the text without
    // an id, and a 0 in warning means there is no warning line.
    struct Row {
        int icon;
        const char* text;
        int textId;
        int warning;
        const char* warningText;
    };
    const Row rows[] = {
        {501, "Operating system version", 0, 0, nullptr},
        {502, "Platform: {bits}-bit", 102, 702, "The program runs in 32-bit mode on this platform."},
        {503, "Shell library 5.50 or later", 0, 703, "Please update the shell library: version 5.50 or later is needed."},
        {504, "Script engine 5.6 or later", 0, 704, "Please update the script engine: JScript 5.6 or later is needed."},
    };
    int line = 0;
    for (const Row& row : rows) {
        auto* icon = new QLabel(page);
        setControlId(icon, row.icon);
        // The label has no picture yet, so the fixed size holds its place in the column.
        icon->setFixedSize(32, 32);
        grid->addWidget(icon, line, 0, Qt::AlignTop);
        grid->addWidget(textLabel(QString::fromUtf8(row.text), page, row.textId), line, 1);
        ++line;
        if (row.warning) {
            QLabel* warning = textLabel(QString::fromUtf8(row.warningText), page, row.warning);
            warning->setStyleSheet(QStringLiteral("color: #b71c1c;"));
            warning->hide(); // shown by the plug-in when the test failed
            grid->addWidget(warning, line, 1);
            ++line;
        }
    }
    layout->addLayout(grid);
    // Takes up the spare height, so the tests stay together at the top.
    layout->addStretch();
}

void buildInstallFolderPage(CWizardPage* page, const QString& installFolder)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Install folder"), page));
    layout->addWidget(textLabel(QStringLiteral("The program will be installed in this folder:"), page));
    auto* edit = new QLineEdit(installFolder, page);
    setControlId(edit, 10);
    layout->addWidget(edit);
    layout->addStretch();
}

void buildPlainPage(CWizardPage* page, const QString& title, const QString& text)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(title, page));
    layout->addWidget(textLabel(text, page));
    layout->addStretch();
}

} // namespace

// The sink is moved into the page and may be empty; event checks for that before calling it.
CWizardPage::CWizardPage(int number, MessageSink sink, QWidget* parent)
    : QWidget(parent), m_number(number), m_sink(std::move(sink))
{
    setObjectName(QStringLiteral("page%1").arg(number));
}

// The page belongs to the parent widget. The folder text is used by page 7 alone, and a number
// outside the list gives a page without controls.
CWizardPage* CWizardPage::create(int number, const QString& installFolder, MessageSink sink, QWidget* parent)
{
    auto* page = new CWizardPage(number, std::move(sink), parent);
    switch (number) {
    case 1: buildLanguagePage(page); break;
    case 23: buildSystemTestsPage(page); break;
    case 7: buildInstallFolderPage(page, installFolder); break;
    case 15:
        buildPlainPage(page, QStringLiteral("System components"),
                       QStringLiteral("The installer will now configure the system components the program needs."));
        break;
    case 12:
        buildPlainPage(page, QStringLiteral("Finish"),
                       QStringLiteral("The program's components are registered and your language is stored."));
        break;
    default: break;
    }
    return page;
}

// Receives what postPageMessage queued, on the thread the page lives in. The sink's answer is
// dropped, because whoever posted the message has not waited for one.
bool CWizardPage::event(QEvent* event)
{
    // The type is a number obtained at run time, so it is compared rather than used as a case
    // label. The match is also what makes the cast below valid.
    if (event->type() == CPageMessageEvent::eventType()) {
        const auto* message = static_cast<CPageMessageEvent*>(event);
        if (m_sink)
            m_sink(this, message->message, message->wParam, message->lParam);
        // The message counts as handled even without a sink, and other events go to QWidget as
        // usual.
        return true;
    }
    return QWidget::event(event);
}
