// CKorvaneApp: start-up and end of the Korvane program.
#include "CKorvaneApp.h"

#include "CFrameEndpoint.h"
#include "CMainFrame.h"
#include "KorvaneIds.h"
#include "KorvaneResources.h"

#include <CKVUtils.h>
#include <com/Com.h>
#include <kit/CKitResources.h>
#include <kit/CXTPResourceImages.h>

#include <QGuiApplication>
#include <QMessageBox>

CKorvaneApp::CKorvaneApp() = default;

// Running ExitInstance twice does no harm: the second run finds both pointers empty and
// m_comStarted false.
CKorvaneApp::~CKorvaneApp()
{
    ExitInstance();
}

bool CKorvaneApp::InitInstance(const std::vector<std::string>& arguments)
{
    // Comes first because the failure text just below is looked up among the resources.
    korvane::registerKorvaneResources();
    if (FAILED(CoInitialize(nullptr))) {
        const std::optional<CString> text = CKitResources::instance().string(korvane::IDS_OLE_INIT_FAILED);
        QMessageBox::warning(nullptr, QStringLiteral("Korvane"), QString::fromUtf8(text ? text->GetString() : ""));
        return false;
    }
    // Set only after CoInitialize succeeded, so that ExitInstance balances it with exactly one
    // CoUninitialize.
    m_comStarted = true;
    // the help folder beside the program serves the frame's help requests
    m_contextHelp.useApplicationHelpFile();

    CMyCommandLine commandLine;
    commandLine.parse(arguments);
    m_startFolder = CMyCommandLine::startFolderFor(commandLine.fileName());
    m_noExplorer = commandLine.isNoExplorer();
    m_noDrivesAutostart = commandLine.isNoDrivesAutostart();

    CXTPResourceImages::instance().SetHandle("OFFICE2007BLACK.INI");

    m_frame = std::make_unique<CMainFrame>(
        CMainFrame::CStartOptions{m_startFolder, m_noExplorer, m_noDrivesAutostart});
    m_frame->setContextHelp(&m_contextHelp);
    if (!m_frame->create()) {
        m_frame.reset();
        return false;
    }
    m_frame->showMainWindow();
    // Until this call the view drops progress events, even if create() has already started a scan.
    m_frame->connectViewProgress();

    // The endpoint's callback holds this raw pointer, so the endpoint must go before the frame, as
    // ExitInstance does. The session connection uses the frame as its context and ends with it.
    CMainFrame* frame = m_frame.get();
    m_endpoint = std::make_unique<CFrameEndpoint>("Korvane_MainFrame", [frame] { frame->close(); });
    // The session manager's end of the session closes the frame the same way.
    if (auto* gui = qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, frame, [frame] { frame->close(); });
    return true;
}

void CKorvaneApp::ExitInstance()
{
    m_endpoint.reset();
    m_frame.reset();
    if (m_comStarted) {
        // COM ends last, since destroying the frame still releases the hosted control's
        // interfaces.
        CoUninitialize();
        m_comStarted = false;
    }
}
