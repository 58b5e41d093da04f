// CAddressBarPane: the address bar in the frame's address toolbar: the system
// icons handed to the kit's image manager once, the navigation service, the
// bar made through the object loader, its field placed between the folder-up
// and refresh buttons, and the folder the view shows kept as its location.
// User-interface thread.
#pragma once

#include "CControlTrelliq.h"
#include "CNavigateSupport.h"

#include <QPointer>

class CXTPToolBar;

class CAddressBarPane {
public:
    static constexpr UINT kControlId = 700;

    CAddressBarPane(CBaseTranslateInterface* translator, ITrelliqCallback* callback);
    ~CAddressBarPane();
    CAddressBarPane(const CAddressBarPane&) = delete;
    CAddressBarPane& operator=(const CAddressBarPane&) = delete;

    // Makes the bar and puts its field into the toolbar; the failure's HRESULT
    // when the loader or the bar cannot be had (the toolbar then has no
    // address field), E_INVALIDARG without a toolbar or when already attached.
    HRESULT attach(CXTPToolBar* toolBar);
    // The folder the view shows becomes the bar's location.
    void setCurrentPath(const CString& path);
    // Lets the bar go (the frame starts closing); a second call does nothing.
    void releaseAddressBar();

    ITrelliq* bar() const;
    CControlTrelliq* field() const { return m_field; }
    CNavigateSupport* support() const { return m_support; }

private:
    CBaseTranslateInterface* m_translator;
    ITrelliqCallback* m_callback;
    CComObject<CNavigateSupport>* m_support = nullptr; // kept alive by m_supportHolder
    CComPtr<INavigateSupport> m_supportHolder;
    QPointer<CControlTrelliq> m_field; // owned by the toolbar's control
};
