// CRuntimeInstallDialog: the modal progress dialog (resource 101) shown while
// the runtime package command runs on its worker (CPackageRunner): the text
// "Configuring your system.  Please wait...", progress bar 1001 that grows
// as 1 - e^(-t) with t rising by 0.0025 every 100 ms (about 63 % after 40 s,
// 95 % after two minutes), and button 1002 "Cancel". Closing the dialog in
// any way (Cancel, Escape, the window's close) cancels; the worker's end
// comes as its own queued call, not as a close. The dialog waits for the
// worker before it ends, so the worker never reaches a dead dialog.
// User-interface thread.
#pragma once

#include "CPackageRunner.h"

#include <QDialog>

#include <optional>

class QProgressBar;
class QTimer;

class CRuntimeInstallDialog : public QDialog {
public:
    CRuntimeInstallDialog(const QString& caption, std::vector<std::string> command, QWidget* owner);
    ~CRuntimeInstallDialog() override;

    // Runs the dialog modally; the outcome of the package.
    CPackageRunner::Outcome run();

    static constexpr int kProgressBarId = 1001;
    static constexpr int kCancelButtonId = 1002;
    static constexpr int kProgressRange = 0x3FFFFFF;

    void reject() override; // Escape, the window's close and Cancel

private:
    void _onTick();
    void _onOutcome(const CPackageRunner::Outcome& outcome);
    void _finish(const CPackageRunner::Outcome& outcome);

    std::vector<std::string> m_command;
    CPackageRunner m_runner;
    QProgressBar* m_progress = nullptr; // child
    QTimer* m_timer = nullptr;          // child
    double m_elapsed = 0;               // t
    double m_fraction = 0;              // f
    std::optional<CPackageRunner::Outcome> m_outcome;
};
