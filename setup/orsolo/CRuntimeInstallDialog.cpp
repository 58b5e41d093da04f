// CRuntimeInstallDialog: layout, the timer's curve, and the two ways it ends.
#include "CRuntimeInstallDialog.h"

#include "OrsoloResources.h"

#include <common/SetupPage.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Shows progress while the package command runs on a worker, and settles on one outcome. run
// starts the worker and the timer and then blocks in exec; the end comes either from the worker,
// through a queued call to _onOutcome, or from the user, through reject. Both lead to _finish, and
// m_outcome, once set, makes the later of the two a no-op.
constexpr double kStep = 0.0025;
constexpr int kTickMs = 100;
} // namespace

CRuntimeInstallDialog::CRuntimeInstallDialog(const QString& caption, std::vector<std::string> command, QWidget* owner)
    : QDialog(owner), m_command(std::move(command))
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("RuntimeInstallDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromUtf8(orsolo_resources::kProgressText), this);
    layout->addWidget(text);
    m_progress = new QProgressBar(this);
    setControlId(m_progress, kProgressBarId);
    m_progress->setRange(0, kProgressRange);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QString::fromUtf8(orsolo_resources::kCancelText), this);
    setControlId(cancel, kCancelButtonId);
    connect(cancel, &QPushButton::clicked, this, &CRuntimeInstallDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] { _onTick(); });
}

CRuntimeInstallDialog::~CRuntimeInstallDialog()
{
    // Cancel comes before join, which would otherwise wait for the package to end by itself.
    m_runner.cancel();
    m_runner.join();
}

CPackageRunner::Outcome CRuntimeInstallDialog::run()
{
    m_elapsed = 0;
    m_fraction = 0;
    CRuntimeInstallDialog* dialog = this;
    // An outcome that arrives before exec runs is not lost: the queued call waits for the event
    // loop.
    m_runner.start(m_command, [dialog](const CPackageRunner::Outcome& outcome) {
        // the dialog joins this thread before it goes, so it is alive here; a call
        // still queued when it goes is dropped with it
        QMetaObject::invokeMethod(dialog, [dialog, outcome] { dialog->_onOutcome(outcome); }, Qt::QueuedConnection);
    });
    m_timer->start();
    exec();
    m_timer->stop();
    m_runner.join();
    return m_outcome.value_or(CPackageRunner::Outcome{CPackageRunner::Status::Cancelled, -1, 0});
}

void CRuntimeInstallDialog::_onTick()
{
    // The differences add up to 1 - e^(-t). The first tick adds about 0.0024969, which sets the
    // bar to 167562 of 67108863; the sum approaches 1 without the bar completing on its own.
    m_fraction += std::exp(-m_elapsed) - std::exp(-(m_elapsed + kStep));
    m_elapsed += kStep;
    m_progress->setValue(std::min(kProgressRange, int(m_fraction * kProgressRange)));
}

void CRuntimeInstallDialog::_onOutcome(const CPackageRunner::Outcome& outcome)
{
    if (m_outcome)
        return; // cancelled meanwhile: the first end counts
    if (outcome.status == CPackageRunner::Status::Finished || outcome.status == CPackageRunner::Status::Failed)
        m_progress->setValue(kProgressRange);
    _finish(outcome);
}

// Replaces QDialog's own handling, so that closing also stops the worker and records Cancelled.
void CRuntimeInstallDialog::reject()
{
    if (m_outcome)
        return;
    m_runner.cancel();
    _finish(CPackageRunner::Outcome{CPackageRunner::Status::Cancelled, -1, 0});
}

void CRuntimeInstallDialog::_finish(const CPackageRunner::Outcome& outcome)
{
    // Set before anything else, so a worker outcome still queued is ignored by _onOutcome.
    m_outcome = outcome;
    m_timer->stop();
    m_runner.join(); // after a cancel the worker only kills and collects the package's program
    // 0 stands for every end except a cancel, failures included; run returns m_outcome and ignores
    // this code.
    done(outcome.status == CPackageRunner::Status::Cancelled ? 1 : 0);
}
