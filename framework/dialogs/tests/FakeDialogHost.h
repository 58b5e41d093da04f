// FakeDialogHost: the stand-in for the dialog window in the runtime's tests
// and fuzz entry point: a widget, command identifiers from 100, the controls
// registered with it, timers that run only when the test fires them, a close
// request flag, a caption, and a window control (a flow panel filling the
// widget) for the definition's "Form". Registered in the handle table as the
// IDialogHost the engine finds. Test code only; the test's thread.
#pragma once

#include <framework/dialogs/PaneronLib.h>

#include <HandleTable.h>
#include <com/ComPtr.h>

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class FakeDialogHost : public IDialogHost {
public:
    // makeWindowControl: how the window control is made (null: none).
    explicit FakeDialogHost(std::function<HRESULT(IDControl**)> makeWindowControl = {})
        : m_widget(std::make_unique<QWidget>()), m_makeWindowControl(std::move(makeWindowControl))
    {
        m_widget->resize(400, 300);
        m_token = CHandleTable::instance().registerObject<IDialogHost>(this);
    }
    ~FakeDialogHost() { CHandleTable::instance().release(m_token); }
    FakeDialogHost(const FakeDialogHost&) = delete;
    FakeDialogHost& operator=(const FakeDialogHost&) = delete;

    // The token Initialize takes.
    LONG_PTR token() const { return LONG_PTR(m_token); }

    std::uint32_t windowHandle() override { return CHandleTable::instance().windowHandle(m_widget.get()); }
    QWidget* widget() override { return m_widget.get(); }
    int nextCommandId() override { return m_nextId++; }
    void registerControl(IDControl* control, int commandId) override
    {
        registered.push_back({commandId, CComPtr<IDControl>(control)});
    }
    void postClose() override { ++closeRequests; }
    bool startTimer(UINT timerId, int milliseconds) override
    {
        timers[timerId] = milliseconds;
        return true;
    }
    void killTimer(UINT timerId) override
    {
        timers.erase(timerId);
        ++kills[timerId];
    }
    CString caption() override { return captionText; }
    HRESULT createWindowControl(IDControl** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return m_makeWindowControl ? m_makeWindowControl(out) : E_NOTIMPL;
    }

    struct Registration {
        int id;
        CComPtr<IDControl> control;
    };
    std::vector<Registration> registered;
    std::map<UINT, int> timers;       // running timers: id -> period
    std::map<UINT, int> kills;        // id -> times killed
    int closeRequests = 0;
    CString captionText = "Test dialog";

    // Drops the controls it holds (before the engine's clean-up).
    void forget() { registered.clear(); }

private:
    std::unique_ptr<QWidget> m_widget;
    std::function<HRESULT(IDControl**)> m_makeWindowControl;
    std::uint32_t m_token = 0;
    int m_nextId = 100;
};
