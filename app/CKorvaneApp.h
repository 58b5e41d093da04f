// CKorvaneApp: the application object of Korvane: reads the command line,
// starts COM, loads the kit's theme and the resources, makes the main frame
// with its view and shows it; answers the frame's questions about the command
// line. One per process. User-interface thread.
#pragma once

#include "CMyCommandLine.h"

#include <CContextHelpHelper.h>
#include <CString.h>

#include <memory>
#include <string>
#include <vector>

class CFrameEndpoint;
class CMainFrame;

class CKorvaneApp {
public:
    CKorvaneApp();
    ~CKorvaneApp();
    CKorvaneApp(const CKorvaneApp&) = delete;
    CKorvaneApp& operator=(const CKorvaneApp&) = delete;

    // Start-up with the arguments after the program name; false when the
    // program should end (no COM, no frame).
    bool InitInstance(const std::vector<std::string>& arguments);
    // Closes the frame if it still lives, then releases COM.
    void ExitInstance();

    CString getStartFolder() const { return m_startFolder; }
    bool isNoExplorer() const { return m_noExplorer; }
    bool isNoDrivesAutostart() const { return m_noDrivesAutostart; }
    CContextHelpHelper& getContextHelp() { return m_contextHelp; }
    CMainFrame* getMainFrame() const { return m_frame.get(); }
    CFrameEndpoint* getEndpoint() const { return m_endpoint.get(); }

private:
    CString m_startFolder;
    bool m_noExplorer = false;
    bool m_noDrivesAutostart = false;
    bool m_comStarted = false;
    CContextHelpHelper m_contextHelp;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CFrameEndpoint> m_endpoint;
};
