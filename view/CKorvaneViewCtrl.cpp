#include "CKorvaneViewCtrl.h"

#include "CKorvaneViewAboutDlg.h"
#include "CMyFrame.h"

#include <HandleTable.h>

#include <QVBoxLayout>

KV_REGISTER_DISPATCH_TABLE(_DKorvaneViewEvents)

const KvComClassInfo& CKorvaneViewCtrl::_getClassInfo()
{
    // a control has a versioned ProgID only
    static const KvComClassInfo s_info{&CLSID_KorvaneView, kKorvaneViewProgId, nullptr, kKorvaneViewTypeName,
                                       "Apartment", false};
    return s_info;
}

CKorvaneViewCtrl::CKorvaneViewCtrl() = default;

CKorvaneViewCtrl::~CKorvaneViewCtrl()
{
    DestroyControlWindow();
}

HRESULT CKorvaneViewCtrl::AboutBox() noexcept
{
    return KvComCall([&]() -> HRESULT {
        CKorvaneViewAboutDlg dialog(m_window);
        dialog.exec();
        return S_OK;
    });
}

HRESULT CKorvaneViewCtrl::CreateControlWindow(HWND parent, HWND* window) noexcept
{
    if (!window)
        return E_POINTER;
    *window = 0;
    return KvComCall([&]() -> HRESULT {
        if (m_window) {
            *window = CHandleTable::instance().windowHandle(m_window);
            return S_OK;
        }
        QWidget* container = CHandleTable::instance().window(parent);
        if (!container)
            return E_INVALIDARG;
        m_window = new QWidget(container); // owned by the host's container
        m_window->setObjectName(QStringLiteral("KorvaneViewCtrl"));
        auto* layout = new QVBoxLayout(m_window); // owned by the window
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        onCreate();
        *window = CHandleTable::instance().windowHandle(m_window);
        return S_OK;
    });
}

HRESULT CKorvaneViewCtrl::DestroyControlWindow() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_window)
            return S_FALSE;
        onDestroy();
        delete m_window.data();
        return S_OK;
    });
}

HRESULT CKorvaneViewCtrl::GetControlWindow(HWND* window) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!window)
            return E_POINTER;
        *window = m_window ? CHandleTable::instance().windowHandle(m_window) : 0;
        return *window ? S_OK : S_FALSE;
    });
}

void CKorvaneViewCtrl::onCreate()
{
    if (m_frame)
        return;
    m_frame = new CMyFrame(m_window); // owned by the control's window
    m_window->layout()->addWidget(m_frame);
    m_frame->getView()->setEvents(this);
    m_frame->applyPredefinedLayout(2);
}

void CKorvaneViewCtrl::onDestroy()
{
    if (!m_frame)
        return;
    // the folder layout goes into the configuration (the drives one is not kept)
    CString layout = m_savedFolderLayout;
    if (layout.IsEmpty())
        m_frame->storeLayout(layout);
    if (CKorvaneView* view = m_frame->getView()) {
        view->setLayoutConfiguration(layout);
        // scans are cancelled first (each waits for its worker): their cancelled
        // reports come queued, after this control is gone, yet the module's
        // progress displays outlive it and must not keep a running value
        const bool wasScanning = view->isAnalyzeInProgress();
        const bool wasScanningDrives = view->isAnalyzeAllDrivesInProgress();
        view->cancelAnalysis();
        view->cancelAnalyzeAllDrives();
        endProgressOfCancelledScans(wasScanning, wasScanningDrives);
        view->setEvents(nullptr);
    }
    delete m_frame.data(); // the view stops both workers and waits for them
}
