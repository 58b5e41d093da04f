// CWizardPage: one page of the host's wizard, with its number as the plug-in
// knows it and its controls carrying their dialog ids. Messages the plug-in
// posts to the page come back to it as CPageMessageEvent and go to the
// plug-in's OnMessage. The pages the host offers: 1 (language, list box 10),
// 23 (system tests: icons 501-504, platform text 102, warnings 702-704),
// 7 (install folder, edit box 10), 15 (system components) and 12 (finish).
// User-interface thread.
#pragma once

#include <common/SetupPage.h>

#include <QWidget>

#include <functional>

class CWizardPage : public QWidget {
public:
    using MessageSink = std::function<int(CWizardPage* page, UINT message, WPARAM wParam, LPARAM lParam)>;

    CWizardPage(int number, MessageSink sink, QWidget* parent = nullptr);
    int number() const { return m_number; }

    // The standard page of that number (an empty page for a number the host does not have).
    static CWizardPage* create(int number, const QString& installFolder, MessageSink sink, QWidget* parent);

protected:
    bool event(QEvent* event) override;

private:
    const int m_number;
    MessageSink m_sink;
};
