#include "CKorvaneViewModule.h"

#include <CConfiguration.h>
#include "KorvaneViewIds.h"

#include <KnownFolders.h>
#include <WindowMessages.h>
#include <kit/CXTPFrameWnd.h>

#include <QApplication>
#include <QPalette>

namespace {
CKorvaneViewModule* s_instance = nullptr; // the module object that lives now (owned by the server file)
}

CKorvaneViewModule::CKorvaneViewModule(const void* addressInModule)
{
    const std::string folder = libraryFolderOf(addressInModule);
    if (!folder.empty())
        m_moduleFolder = CString(folder.c_str()) + "/";
    // the help lies beside the control library, whatever the current folder is
    m_help.setHelpFile(m_moduleFolder + CConfiguration::s_getHelpFilename());
    m_configuration = std::make_unique<CConfiguration>();
    m_progressMessage = RegisterWindowMessageA(kMsgProgressName);
    m_dirChangesMessage = RegisterWindowMessageA(kMsgDirChangesName);
    if (qApp) {
        const QColor gray = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        m_grayText = COLORREF(gray.red()) | (COLORREF(gray.green()) << 8) | (COLORREF(gray.blue()) << 16);
    }
    s_instance = this;
}

CKorvaneViewModule::~CKorvaneViewModule()
{
    if (s_instance == this)
        s_instance = nullptr;
}

CKorvaneViewModule* CKorvaneViewModule::instance()
{
    return s_instance;
}

void CKorvaneViewModule::setLastFrame(CXTPFrameWnd* frame)
{
    m_lastFrame = frame;
}

CXTPFrameWnd* CKorvaneViewModule::getLastFrame() const
{
    // a frame being destroyed is no longer a frame: qobject_cast answers null then
    return qobject_cast<CXTPFrameWnd*>(m_lastFrame.data());
}
