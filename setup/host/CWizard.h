// CWizard: the host's wizard window: its pages in order (1 language, 23
// system tests, 7 install folder, 15 system components, 12 finish), Back,
// Next and Cancel. Showing a page hands the plug-in WM_INITDIALOG; Next hands
// it WM_COMMAND with OK (1) and moves on unless the plug-in answers 1 (it
// handled the OK itself, as on a refused folder). User-interface thread.
#pragma once

#include <common/SetupPage.h>

#include <QDialog>

#include <vector>

class CInstallerHost;
class CWizardPage;
class QPushButton;
class QStackedWidget;

class CWizard : public QDialog {
public:
    CWizard(CInstallerHost& host, QWidget* parent = nullptr);

    static const std::vector<int>& pageOrder();

    // Shows the page at that position of the order and hands it WM_INITDIALOG.
    void showPageAt(int index);
    // The OK of the current page; true when the wizard moved on (or finished).
    bool next();
    CWizardPage* currentPage() const;
    CWizardPage* page(int number) const;
    int currentIndex() const { return m_index; }

private:
    int _deliver(CWizardPage* page, UINT message, WPARAM wParam, LPARAM lParam);

    CInstallerHost& m_host;
    QStackedWidget* m_stack = nullptr; // child
    QPushButton* m_back = nullptr;     // child
    QPushButton* m_next = nullptr;     // child
    std::vector<CWizardPage*> m_pages; // children of m_stack
    int m_index = -1;
};
