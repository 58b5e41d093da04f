// Helpers of the view library's widget tests: one offscreen QApplication for
// the test program, screenshots below the build folder, pixel probes.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class CViewTestApplication : public ::testing::Environment {
public:
    explicit CViewTestApplication(std::unique_ptr<QApplication> app) : m_app(std::move(app)) {}
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

inline void ensureViewApplication() {
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "KorvaneViewTests";
    static char* argv[] = {name, nullptr};
    ::testing::AddGlobalTestEnvironment(new CViewTestApplication(std::make_unique<QApplication>(argc, argv)));
}

// Saves a grab of the widget as <build folder>/screenshots/<name>.png.
inline bool saveViewScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(KV_TEST_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return widget.grab().save(folder + "/" + name + ".png");
}

// The widget as it paints now, as an RGB32 image of its own size.
inline QImage renderWidget(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
