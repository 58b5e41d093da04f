// The runtime package on page 15 through the host, with the stub program as
// the package: its end closes the progress dialog (0 and 3010 succeed, any
// other exit code is reported), a package that cannot start is reported at
// once, and Cancel, Escape or closing the dialog cancel and kill it. The
// progress dialog's screenshot is taken while the package runs.
#include "SetupTestSupport.h"

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <functional>

namespace {

class RuntimeDialogTest : public SetupTest {
protected:
    static QDialog* progressDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("RuntimeInstallDialog") && widget->isVisible())
                return qobject_cast<QDialog*>(widget);
        return nullptr;
    }

    // Page 15's OK with the package command; `whileOpen` is called on every
    // turn of the dialog's loop until it answers true. Whether the dialog was seen.
    bool installPackage(const std::string& command, const std::function<bool(QDialog*)>& whileOpen = {})
    {
        host({{"<RuntimePackage>", command}, {"<ResourceDir>", m_scratch / "Resources"}});
        EXPECT_EQ(m_host->advancedEntry(), 1);
        QWidget* page = showPage(15);
        bool isSeen = false, isDone = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* dialog = progressDialog();
            if (!dialog)
                return;
            isSeen = true;
            if (!isDone && whileOpen)
                isDone = whileOpen(dialog);
        });
        poll.start();
        EXPECT_EQ(m_host->onMessage(windowHandleOf(page), WM_COMMAND, 1, 0, 15), 0);
        poll.stop();
        return isSeen;
    }
    std::string stub(const char* mode)
    {
        setEnv("KV_SETUP_STUB", mode);
        return std::string("\"") + KV_SETUP_STUB + "\" --package \"%r/MFC.msi\" /qn";
    }
    // The stub's pid once it recorded it, else 0.
    pid_t stubPid() const
    {
        const std::string text = record();
        const std::size_t at = text.find("pid ");
        return at == std::string::npos ? 0 : pid_t(std::stoi(text.substr(at + 4)));
    }
};

} // namespace

TEST_F(RuntimeDialogTest, PackageEndClosesTheDialogAndItsExitCodeCounts)
{
    const struct {
        const char* mode;
        bool isReported;
    } cases[] = {{"exit:0", false}, {"exit:7", true}, {"exit:1", true}}; // (3010 does not fit a Linux exit status)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_boxes.clear();
        std::filesystem::remove(recordFile());
        installPackage(stub(c.mode)); // a quick package may end before the test's first look at the dialog
        EXPECT_EQ(record(), std::string(c.mode) + " --package " + (m_scratch / "Resources") + "/MFC.msi /qn\n");
        EXPECT_EQ(m_boxes.size(), c.isReported ? 1u : 0u);
        if (c.isReported) {
            EXPECT_TRUE(hasBoxContaining("ended with exit code " + std::string(c.mode + 5)));
        }
    }
    EXPECT_NE(installLog().find("The runtime package is installed (exit code 0)"), std::string::npos);
}

TEST_F(RuntimeDialogTest, PackageThatCannotStartIsReportedAtOnce)
{
    for (const std::string& command : {std::string("/nonexistent/package --install"), std::string("package-on-path")}) {
        SCOPED_TRACE(command);
        m_boxes.clear();
        installPackage(command); // nobody presses Cancel: the dialog ends by itself
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].text.find("could not be started"), std::string::npos) << m_boxes[0].text;
    }
}

TEST_F(RuntimeDialogTest, CancelEscapeAndCloseEndThePackage)
{
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways = {
        {"Cancel", [](QDialog* dialog) { qobject_cast<QPushButton*>(pageControl(dialog, 1002))->click(); }},
        {"Escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"close", [](QDialog* dialog) { dialog->close(); }},
    };
    for (const auto& [name, act] : ways) {
        SCOPED_TRACE(name);
        std::filesystem::remove(recordFile());
        m_boxes.clear();
        const bool isSeen = installPackage(stub("wait"), [this, act = act](QDialog* dialog) {
            if (!stubPid())
                return false; // the package has not started yet
            act(dialog);
            return true;
        });
        EXPECT_TRUE(isSeen);
        const pid_t pid = stubPid();
        ASSERT_GT(pid, 0);
        EXPECT_NE(::kill(pid, 0), 0); // killed and collected by the worker
        EXPECT_TRUE(m_boxes.empty());
    }
    EXPECT_NE(installLog().find("Process canceled by user"), std::string::npos);
}

TEST_F(RuntimeDialogTest, NoPackageConfiguredInstallsNothing)
{
    EXPECT_FALSE(installPackage(""));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(installLog().find("No runtime package configured: nothing to install"), std::string::npos);
}

TEST_F(RuntimeDialogTest, ProgressDialogScreenshot)
{
    bool isSaved = false;
    int progressSeen = 0;
    installPackage(stub("wait"), [&](QDialog* dialog) {
        auto* bar = qobject_cast<QProgressBar*>(pageControl(dialog, 1001));
        if (!stubPid() || !bar || bar->value() < bar->maximum() / 25)
            return false; // about 1.6 s of ticks first, so the bar shows its start
        progressSeen = bar->value();
        isSaved = saveScreenshot(*dialog, QStringLiteral("setup_runtime_progress_dialog"));
        dialog->close();
        return true;
    });
    EXPECT_TRUE(isSaved);
    EXPECT_GT(progressSeen, 0);
}
