// Helpers of the main program's tests: a framework test with the view
// control and the object loader registered in its scratch registry, the
// program's translation table chosen as the language, and registry values.
#pragma once

#include <core/tests/GuiTestSupport.h>
#include <core/tests/TestFixedDrives.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <CSummarySwitchWindows.h>
#include <CTextElement.h>
#include <CViewWindow.h>
#include <Registry.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

class KorvaneAppTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
        standInForTheFixedDrivesInTests();
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
        // the program's own table, copied beside the tests under this language name
        setString(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", "Language", "KorvaneProgram");
    }

    static void setString(HKEY root, const char* subKey, const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  0);
        RegCloseKey(key);
    }

    static std::string binaryValue(HKEY root, const char* subKey, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != 0)
            return {};
        std::string data(65536, '\0');
        DWORD size = DWORD(data.size()), type = 0;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
        RegCloseKey(key);
        if (result != 0 || type != REG_BINARY)
            return {};
        data.resize(size);
        return data;
    }

    // The names of the address bar's segments as shown, the first one the volume.
    static QStringList addressSegments(QWidget& frame)
    {
        QStringList names;
        if (auto* crumb = frame.findChild<QWidget*>(QStringLiteral("TrelliqBreadcrumb")))
            QMetaObject::invokeMethod(crumb, "segmentNames", Qt::DirectConnection, Q_RETURN_ARG(QStringList, names));
        return names;
    }

    std::string cfgPath() { return dataFolder() + "/Korvane/Data/cfg.xml"; }

    // A page of the hosted control (the control's classes, as its module made them), or null.
    template <class T>
    static T* pageIn(QWidget* control)
    {
        if (!control)
            return nullptr;
        for (QWidget* child : control->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<T*>(child))
                return page;
        return nullptr;
    }
    // The number of files the summary page's overview shows, as text ("3").
    static QString shownFileCount(QWidget* control)
    {
        auto* summary = pageIn<CSummarySwitchWindows>(control);
        auto* overview = summary ? dynamic_cast<CViewWindow*>(summary->getShownChild()) : nullptr;
        if (!overview)
            return QStringLiteral("<no overview page>");
        auto* files = dynamic_cast<CTextElement*>(overview->getUIElements()->find("Number_files"));
        return files ? QString::fromStdString(files->getText().str()) : QStringLiteral("<no files element>");
    }
};
