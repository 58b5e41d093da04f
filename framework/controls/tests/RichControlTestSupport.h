// RichControlTestSupport: the rich controls' tests run definitions through
// the dialog engine as the simple controls' tests do (the same fixture: the
// engine's object loader finds Fennick.so beside FennickSimple.so), and save
// screenshots into the build folder's screenshots/. Test code only; the
// test's thread.
#pragma once

#include <framework/controls/FennickLib.h>
#include <framework/controls-simple/tests/SimpleControlTestSupport.h>

#include <QImage>
#include <QWidget>

#include <string>

class RichControlTest : public SimpleControlTest {
protected:
    // The host window as the user sees it, saved as screenshots/<name>.png.
    void saveScreenshot(const std::string& name)
    {
        QWidget* window = m_host->widget();
        ASSERT_TRUE(window);
        window->show();
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QString::fromStdString((screenshotFolder() / (name + ".png")).string())));
    }
};
