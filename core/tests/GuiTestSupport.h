// Helpers of the widget tests: one QApplication for the test program (offscreen)
// and the folder below the build tree where screenshots are saved.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>


// Deletes the application when the tests are over, before the exit handlers
// destroy Qt's global statics (which the application still uses as it goes).
class CGuiApplicationEnvironment : public ::testing::Environment {
public:
    explicit CGuiApplicationEnvironment(std::unique_ptr<QApplication> app) : m_app(std::move(app)) {}
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

inline void ensureGuiApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "BasalonTests";
    static char* argv[] = {name, nullptr};
    ::testing::AddGlobalTestEnvironment(new CGuiApplicationEnvironment(std::make_unique<QApplication>(argc, argv)));
}

// Saves a grab of the widget as <build folder>/screenshots/<name>.png; true when written.
inline bool saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(KV_TEST_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return widget.grab().save(folder + "/" + name + ".png");
}

// Runs the event loop until the condition holds or the time-out passes; the
// condition's last value. (Qt Test's QTRY_ macros do not report to GoogleTest.)
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}
