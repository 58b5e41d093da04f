// CNavigateSupport: the main program's navigation service for the address
// bar: the folder the view shows as an item-id list, the bar's requests turned
// into navigations of the frame, and the frame's translations. Paths of any
// length: nothing here is cut to a path buffer. User-interface thread.
#pragma once

#include <CBaseTranslateInterface.h>
#include <CString.h>
#include <controls/addressbar/TrelliqInterfaces.h>

// What the frame does with a folder the bar asked for.
class ITrelliqCallback {
public:
    virtual void onNavigate(const CString& path) = 0;

protected:
    ~ITrelliqCallback() = default;
};

class CNavigateSupport : public CComObjectRoot, public INavigateSupport {
public:
    BEGIN_COM_MAP(CNavigateSupport)
    COM_INTERFACE_ENTRY(INavigateSupport)
    END_COM_MAP()

    // Neither is owned; both live as long as the frame.
    void setCallbacks(CBaseTranslateInterface* translator, ITrelliqCallback* callback);
    // The folder the view shows ("" for none).
    void setCurrentLocation(const CString& path) { m_currentLocation = path; }
    const CString& currentLocation() const { return m_currentLocation; }

    // The shell bar made through the object loader, given this service and
    // file-system mode; the loader's or the bar's failure otherwise.
    HRESULT createAddressBar(CComPtr<ITrelliq>& bar);

    // INavigateSupport
    HRESULT GetCurrentLocation(BSTR* location) noexcept override;
    HRESULT NavigateToPidl(BSTR pidl) noexcept override;
    HRESULT NavigateToPath(BSTR path) noexcept override;
    HRESULT GetString(BSTR key, BSTR* value) noexcept override;

private:
    void _notifyNavigate(const CString& path);

    CString m_currentLocation;
    CBaseTranslateInterface* m_translator = nullptr;
    ITrelliqCallback* m_callback = nullptr;
};
