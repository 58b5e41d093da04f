// SimpleControlTestSupport: the simple controls' tests run definitions
// through the dialog engine with the runtime's stand-in dialog host; like the
// dialog window, the fixture routes a registered button widget's clicks to
// its control as command 0. Test code only; the test's thread.
#pragma once

#include <framework/controls-simple/FennickSimpleLib.h>
#include <framework/dialogs/tests/PaneronTestSupport.h>

#include <HandleTable.h>

#include <QAbstractButton>
#include <QWidget>

#include <filesystem>
#include <string>

class SimpleControlTest : public PaneronTest {
protected:
    // A dialog of these controls inside a 400 x 300 flow panel, with a script
    // that logs events as "name:event" into `log` (events() answers it joined by ",").
    // rootPath: the engine's root folder (whose "Resources" images name), when given.
    HRESULT build(const std::string& controls, const std::string& script = "", const std::string& rootPath = "")
    {
        const std::string definition = "<dialog><Form Name=\"main\" Width=\"400\" Height=\"300\">" + controls +
                                       "</Form><script><![CDATA[var log = [];"
                                       "function note(what) { log.push(this.name + ':' + what); }"
                                       "function clicked() { log.push(this.name + ':click'); }"
                                       "function stateChanged() { log.push(this.name + ':state'); }"
                                       "function moved() { log.push(this.name + ':moved ' + this.Position); }"
                                       "function events() { var t = log.join(','); log = []; return t; }" +
                                       script + "]]></script></dialog>";
        HRESULT hr = E_FAIL;
        if (rootPath.empty()) {
            hr = run(definition);
        } else {
            makeEngine();
            if (!m_engine)
                return E_FAIL;
            m_engine->SetRootPath(CComBSTR(utf8ToUtf16(rootPath)));
            hr = m_engine->Initialize(m_host->token(), CComVariant(CComBSTR(utf8ToUtf16(definition))));
        }
        for (const FakeDialogHost::Registration& r : m_host->registered)
            routeClicks(r.control, r.id);
        return hr;
    }
    // As the dialog window does: a control's button widget reports clicks as command 0.
    void routeClicks(IDControl* control, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(widget(control));
        if (!button || id == 100 || button->property("kvTestRouted").isValid())
            return;
        button->setProperty("kvTestRouted", true);
        // the control owns the widget, so it outlives this connection
        QObject::connect(button, &QAbstractButton::clicked, button, [control] {
            VARIANT_BOOL handled = VARIANT_FALSE;
            control->OnCommand(0, &handled);
        });
    }
    static QWidget* widget(IDControl* control)
    {
        LONG_PTR handle = 0;
        if (!control || control->get_element(&handle) != S_OK || !handle)
            return nullptr;
        return CHandleTable::instance().window(std::uint32_t(handle));
    }
    QWidget* widget(const char16_t* name) { return widget(control(name)); }
    template <class I>
    CComPtr<I> as(const char16_t* name)
    {
        CComPtr<I> typed;
        if (CComPtr<IDControl> c = control(name))
            c.QueryInterface(&typed.p);
        return typed;
    }
    int width(const char16_t* name)
    {
        int value = -100;
        control(name)->get_width(&value);
        return value;
    }
    int height(const char16_t* name)
    {
        int value = -100;
        control(name)->get_height(&value);
        return value;
    }
    std::string events() { return text(u"events"); }
    static std::filesystem::path screenshotFolder()
    {
        const std::filesystem::path folder = std::filesystem::path(KV_TEST_BIN_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }
};
