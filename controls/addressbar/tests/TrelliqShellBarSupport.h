// TrelliqShellBarSupport: the whole address bar as the main program makes it:
// the shell bar object with its shell support, over a recording host whose
// current folder lies in a fixture volume, hosted in a shown window.
#pragma once

#include "CAddressComboBoxEx.h"
#include "CAddressComponent.h"
#include "CDrivesButton.h"
#include "CPathComponent.h"
#include "CShellTrelliq.h"
#include "TrelliqPidl.h"
#include "TrelliqWindowTestSupport.h"

#include <HandleTable.h>
#include <TextConv.h>
#include <shell/ShellPaths.h>

#include <QDir>
#include <QFrame>
#include <QPainter>

// The host's navigation service: its current folder, the folders it was asked
// to navigate to, and a translation table.
class CRecordingHost : public CComObjectRoot, public INavigateSupport {
public:
    BEGIN_COM_MAP(CRecordingHost)
    COM_INTERFACE_ENTRY(INavigateSupport)
    END_COM_MAP()

    std::string m_current;
    std::vector<std::string> m_navigations;
    std::map<std::u16string, std::u16string> m_strings;
    // Called from inside NavigateToPidl, before that returns. It may be left empty.
    std::function<void(const std::string&)> m_onNavigate; // the host then updates the bar

    // The list is built anew from m_current on each call, so a changed folder shows at the next
    // query. A path that can't be turned into a list gives S_OK with a null location, not an
    // error. The caller owns the returned string.
    HRESULT GetCurrentLocation(BSTR* location) noexcept override
    {
        if (!location)
            return E_POINTER;
        *location = nullptr;
        LPITEMIDLIST raw = nullptr;
        if (SUCCEEDED(KvPidlFromPath(m_current, &raw, false))) {
            const CPidl list(raw);
            *location = trelliqPidlToBytes(list.get());
        }
        return S_OK;
    }
    // An unreadable list, an empty one or one without a path is refused before anything is
    // recorded, so a failed navigation leaves the current folder as it was.
    HRESULT NavigateToPidl(BSTR pidl) noexcept override
    {
        CTrelliqPidl list;
        if (FAILED(trelliqPidlFromBytes(pidl, &list)) || !list.get())
            return E_FAIL;
        const std::optional<std::string> path = KvPathFromPidl(list.get());
        if (!path)
            return E_FAIL;
        m_navigations.push_back(*path);
        // Must come before the callback: the callback updates the bar, which asks for the current
        // location and would otherwise get the old folder.
        m_current = *path;
        if (m_onNavigate)
            m_onNavigate(*path);
        return S_OK;
    }
    HRESULT NavigateToPath(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT GetString(BSTR key, BSTR* value) noexcept override
    {
        const std::u16string k(key, SysStringLen(key));
        // A key without a translation comes back as its own text, so a missing entry shows up as
        // the raw key in the bar.
        const auto it = m_strings.find(k);
        *value = SysAllocString(it == m_strings.end() ? k.c_str() : it->second.c_str());
        return S_OK;
    }
};

// The bar in a shown frame of the given width, on a fixture volume "<scratch>/data".
class CHostedShellBar {
public:
    // Sets up the host and the shown window first, then the bar in the order flags, Initialize,
    // CreateControl, UpdateComponentData. The last step needs the support object and the control
    // from the steps before it.
    explicit CHostedShellBar(int width = 520)
    {
        kvEnsureShellTestApplication();
        CComObject<CRecordingHost>::CreateInstance(&m_hostObject);
        m_host = static_cast<INavigateSupport*>(m_hostObject);
        m_hostObject->m_strings[u"SHOW_DRIVES_MENU"] = u"Show drives and special folders";
        m_hostObject->m_strings[u"CAPTION_EDIT_PATH"] = u"Edit path";
        // Captures this, which is one reason the class can't be copied. m_bar is still null here;
        // the callback runs only on a navigation, once the bar exists.
        m_hostObject->m_onNavigate = [this](const std::string&) { m_bar->UpdateComponentData(); };
        m_hostObject->m_current = m_volumes.data();

        m_frame.setFrameShape(QFrame::StyledPanel);
        m_frame.setAutoFillBackground(true);
        QPalette palette = m_frame.palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
        m_frame.setPalette(palette);
        m_frame.resize(width, 26);
        m_inner.setParent(&m_frame);
        // Leaves the frame's edge free: with the default width of 520 the inner widget is 516
        // wide, 2 pixels in on each side, and its height of 24 leaves 1 above and below.
        m_inner.setGeometry(2, 1, width - 4, 24);
        m_frame.show();

        CComObject<CShellTrelliq>* bar = nullptr;
        CComObject<CShellTrelliq>::CreateInstance(&bar);
        m_bar = bar;
        m_bar->put_flags(kTrelliqFileSystemMode);
        m_bar->Initialize(m_host);
        m_bar->CreateControl(CHandleTable::instance().windowHandle(&m_inner));
        m_bar->UpdateComponentData();
    }
    ~CHostedShellBar()
    {
        // Takes the bar's window down while its parent, m_inner, still exists; the members are
        // destroyed only after this body.
        m_bar->DestroyControl();
    }
    CHostedShellBar(const CHostedShellBar&) = delete;
    CHostedShellBar& operator=(const CHostedShellBar&) = delete;

    const CShellFixtureVolumes& volumes() const { return m_volumes; }
    CRecordingHost& host() { return *m_hostObject; }
    ITrelliq& bar() { return *m_bar; }
    QFrame& frame() { return m_frame; }
    // The host moves to a folder and tells the bar, as the program does.
    void showFolder(const std::string& path)
    {
        // Set directly, so the move is not added to m_navigations, which holds only what the bar
        // itself asked for.
        m_hostObject->m_current = path;
        m_bar->UpdateComponentData();
    }
    std::string makeFolder(const std::string& relative)
    {
        const std::string path = m_volumes.data() + "/" + relative;
        QDir().mkpath(QString::fromStdString(path));
        return path;
    }

    // This and the next two search the live widget tree by type and give null if there is no such
    // child, as before the control is created.
    nspPathComponent::CPathComponent* breadcrumb() { return m_inner.findChild<nspPathComponent::CPathComponent*>(); }
    CDrivesButton* drivesButton() { return m_inner.findChild<CDrivesButton*>(); }
    nspAddressComponent::CAddressComboBoxEx* combo() { return m_inner.findChild<nspAddressComponent::CAddressComboBoxEx*>(); }

private:
    // Declared first because members are built in this order and Qt needs an application before
    // any widget. The call in the constructor's body would come too late for m_frame and m_inner.
    CTrelliqTestApplication m_app;
    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
    CComObject<CRecordingHost>* m_hostObject = nullptr;
    CComPtr<INavigateSupport> m_host;
    CComPtr<ITrelliq> m_bar;
    QFrame m_frame;
    // Declared after its parent m_frame, so it is destroyed first and detaches itself. In the
    // other order the frame would try to delete a member.
    QWidget m_inner;
};

// The bar's frame with a popup drawn where it stands on the screen.
inline QPixmap kvBarWithPopup(QWidget& bar, QWidget* popup)
{
    const QPixmap base = bar.grab();
    if (!popup)
        return base;
    const QPixmap over = popup->grab();
    const QPoint at = bar.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    // The popup may reach past the bar on any side, so the picture covers both. For a 520 by 26
    // bar and a 200 by 100 popup at (-10, 26), the union starts at (-10, 0) and measures 530 by
    // 126; the bar is then drawn at x 10 and the popup at x 0.
    const QRect whole = QRect(QPoint(0, 0), base.size()).united(QRect(at, over.size()));
    QPixmap picture(whole.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(-whole.topLeft(), base);
    painter.drawPixmap(at - whole.topLeft(), over);
    return picture;
}

inline QString kvScreenshotPath(const char* name)
{
    // Creates the folder on demand, since saving an image doesn't create missing folders.
    QDir().mkpath(QStringLiteral(KV_SCREENSHOT_DIR));
    return QStringLiteral(KV_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
}
