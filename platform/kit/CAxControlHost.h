// CAxControlHost: a container widget that hosts one control: creates it by
// ProgID (or takes an object made elsewhere, e.g. by the object loader), lets
// it build its window as a child filling the container, and advises an event
// sink on its default source interface. User-interface thread only.
#pragma once

#include <KvExport.h>
#include <com/Com.h>
#include <com/QtControl.h>

#include <QWidget>

class KV_EXPORT CAxControlHost : public QWidget {
    Q_OBJECT
public:
    explicit CAxControlHost(QWidget* parent = nullptr);
    // Unadvises, destroys the control's window and releases the control.
    ~CAxControlHost() override;

    // Creates the control registered under progId and embeds its window.
    HRESULT createControl(const char16_t* progId);
    // Embeds an existing control object (one more reference is taken).
    HRESULT attachControl(IUnknown* control);
    // Connects sink to the control's default source interface (IProvideClassInfo2),
    // or to sourceIid when one is given. One sink at a time; a new one replaces the old.
    HRESULT adviseEvents(IDispatch* sink, const IID* sourceIid = nullptr);
    void unadviseEvents();
    // Unadvises, destroys the window and releases the control; the host can then embed another.
    void destroyControl();

    // The hosted control (no reference added), or null.
    IUnknown* control() const { return m_control; }
    // The control's widget while it lives, else null.
    QWidget* controlWidget() const;

    // A dispatch interface of the control, for calls by DISPID.
    template <class T>
    HRESULT queryControl(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return m_control ? m_control->QueryInterface(KvInterfaceId<T>::value, reinterpret_cast<void**>(out)) : E_FAIL;
    }

private:
    CComPtr<IUnknown> m_control;
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
    HWND m_window = 0;
};
