// CEngineDialog: initialisation, commands, keys, layout, timers, placement
// and destruction of a scripted dialog's window.
#include "CEngineDialog.h"

#include "CDWindow.h"
#include "CDialogEndpoint.h"
#include "CDialogPlacement.h"
#include "CModelessDialogs.h"
#include "DialogText.h"

#include <HandleTable.h>
#include <TextConv.h>
#include <xml/XmlDocument.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimerEvent>

#include <algorithm>
#include <utility>
#include <sys/stat.h>

namespace {

// Runs the window of a scripted dialog from loading to teardown. runModal and createModeless both
// go through _initialize, which hands the document to the engine, places the window and settles
// whether it shows, so engine, path and text must be set before. Buttons, Enter, Escape and close
// requests lead to onCommand, onOK or onCancel, which ask the form and end in _closeWith.
// _destroyWindow does the teardown, guarded by m_destroyed because script can ask for it from
// inside a callback. The list here holds each dialog from constructor to destructor, for
// findByTitle.
std::vector<CEngineDialog*>& s_live()
{
    static std::vector<CEngineDialog*> live;
    return live;
}

bool s_exists(const std::string& path, bool* folder = nullptr)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    if (folder)
        *folder = S_ISDIR(st.st_mode);
    return true;
}

std::u16string s_lowerText(BSTR text) { return QString::fromStdU16String(std::u16string(KvBstrView(text))).toLower().toStdU16String(); }

} // namespace

CEngineDialog::CEngineDialog(bool resizable, QWidget* owner) : QDialog(owner), m_inbox(this), m_resizable(resizable)
{
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, !resizable);
    setWindowFlag(Qt::WindowMaximizeButtonHint, resizable);
    setSizeGripEnabled(false); // the grip is ours (it follows HideSizeGrip)
    // A "shutdown" message belongs to the script's handler when one is set, and nothing is closed
    // here then. Otherwise it takes the posted cancel path, which the form can still veto.
    m_inbox.addHandler(u"shutdown", [this](const std::vector<std::u16string>&) {
        CComPtr<IDEngineWindowSide> side;
        CComPtr<IDispatch> handler;
        if (m_engine && SUCCEEDED(m_engine.QueryInterface(&side.p)) && side &&
            side->GetShutdownHandler(&handler) == S_OK && handler) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            handler->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
            return;
        }
        postCloseMessage();
    });
    s_live().push_back(this);
}

CEngineDialog::~CEngineDialog()
{
    // A window that ran but was never torn down goes now. The count of nested runs is cleared
    // first, or _destroyWindow would only postpone the work to a queued call that this object does
    // not live to get.
    if (m_initialized && !m_destroyed) {
        m_nestedRuns = 0;
        _destroyWindow();
    }
    auto& live = s_live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_hostToken)
        CHandleTable::instance().release(m_hostToken);
}

void CEngineDialog::setEngine(IDEngine* engine) { m_engine = engine; }

// Call setEngine first: a folder becomes the engine's root path only when the engine is there. A
// path that does not exist leaves m_path empty, and _initialize then loads nothing.
void CEngineDialog::setPath(const std::string& path)
{
    bool folder = false;
    m_path.clear();
    if (!s_exists(path, &folder))
        return;
    m_path = path;
    if (folder && m_engine) {
        CComBSTR root(utf8ToUtf16(path));
        m_engine->SetRootPath(root);
    }
}

// This text replaces the file as the document, but a valid m_path is still needed, as _initialize
// loads nothing without one. Empty text counts as none.
void CEngineDialog::setDialogText(const std::u16string& text)
{
    m_dialogText = text;
    m_hasDialogText = !text.empty();
}

std::string CEngineDialog::endpointPath() const { return m_endpoint ? m_endpoint->path() : std::string(); }

std::uint32_t CEngineDialog::windowHandle() { return CHandleTable::instance().windowHandle(this); }

CString CEngineDialog::caption() { return CString(fromQString(windowTitle()).c_str()); }

HRESULT CEngineDialog::createWindowControl(IDControl** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return CDWindow::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(out));
}

// Null when there is no root or it is not a form. The returned reference also keeps the form alive
// while its script runs, even if that script destroys the window and m_root is cleared.
CComPtr<IDForm> CEngineDialog::_rootForm() const
{
    CComPtr<IDForm> form;
    if (m_root)
        m_root.QueryInterface(&form.p);
    return form;
}

// ---- registering controls

void CEngineDialog::registerControl(IDControl* control, int commandId)
{
    if (!control)
        return;
    Registration record;
    record.commandId = commandId;
    record.control = control;
    // The root is given this window before it is stored. Its record keeps an empty name, so
    // _nameWindow and the accept and cancel comparisons in onCommand pass it by.
    if (commandId == kRootCommandId) {
        CComPtr<IDRootControl> root;
        if (SUCCEEDED(control->QueryInterface(IID_IDRootControl, reinterpret_cast<void**>(&root.p))) && root)
            root->AttachWindow(this, this);
        m_root = control;
    } else {
        control->get_name(&record.name);
    }
    _nameWindow(control, record.name);
    m_records.push_back(std::move(record));
    _connectButton(commandId, control);
}

void CEngineDialog::_nameWindow(IDControl* control, const CComBSTR& name)
{
    LONG_PTR handle = 0;
    if (!name || name.Length() == 0 || control->get_element(&handle) != S_OK || !handle)
        return;
    QWidget* window = CHandleTable::instance().window(std::uint32_t(handle));
    if (window && window != this && window->objectName().isEmpty())
        window->setObjectName(QString::fromStdU16String(std::u16string(KvBstrView(name))));
}

void CEngineDialog::_connectButton(int commandId, IDControl* control)
{
    LONG_PTR handle = 0;
    if (commandId == kRootCommandId || control->get_element(&handle) != S_OK || !handle)
        return;
    auto* button = qobject_cast<QAbstractButton*>(CHandleTable::instance().window(std::uint32_t(handle)));
    if (!button || button->property("kvCommandId").isValid())
        return; // a control registered twice reports once
    button->setProperty("kvCommandId", commandId);
    connect(button, &QAbstractButton::clicked, this, [this, commandId] { onCommand(commandId, 0); });
}

// ---- initialisation

void CEngineDialog::_initialize()
{
    if (m_initialized)
        return;
    // Set before any script runs, so a second call made from script returns at once.
    m_initialized = true;
    if (!m_modal)
        CModelessDialogs::add(this);
    m_endpoint = std::make_unique<CDialogEndpoint>(
        [this](const unsigned char* data, std::size_t size, CDialogEndpoint::Acknowledge ack) {
            return m_inbox.receiveEvent(data, size, std::move(ack));
        });
    // Stays true without a placement file, so the default start position then keeps the form's own
    // left and top; only a file without this dialog's entry makes it false and centres the window.
    bool placementFound = true;
    if (!m_path.empty() && m_engine) {
        // The engine gets the host as a handle-table token, not as a pointer; the destructor
        // releases it after the teardown.
        m_hostToken = CHandleTable::instance().registerObject<IDialogHost>(this);
        CComVariant document(CComBSTR(m_hasDialogText ? m_dialogText : utf8ToUtf16(m_path)));
        m_engine->Initialize(LONG_PTR(m_hostToken), document);
        // The title is part of _placementKey, so it must be settled before the placement is read;
        // _destroyWindow later writes under the same key.
        if (m_hasDialogText) {
            XmlDocument dom;
            if (dom.loadXML(CString(utf16ToUtf8(m_dialogText).c_str())))
                if (const XmlNode form = dom.selectSingleNode("dialog/Form"); form && form.hasAttribute("Text"))
                    m_title = form.getAttribute("Text").GetString();
        }
        if (m_root) {
            m_root->Pack(VARIANT_FALSE);
            int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
            m_root->get_left(&left);
            m_root->get_top(&top);
            m_root->get_right(&right);
            m_root->get_bottom(&bottom);
            m_root->get_width(&width);
            m_root->get_height(&height);
            if (!m_placementFile.empty()) {
                const std::optional<DialogPlacement> stored =
                    DialogPlacementFile::read(m_placementFile, _placementKey());
                placementFound = stored.has_value();
                if (stored) {
                    m_maximize = stored->maximized;
                    // The maximized flag counts even when the stored size is not usable. A dialog
                    // of fixed size takes only the stored position and keeps its own width and
                    // height.
                    if (stored->usable()) {
                        left = stored->left;
                        top = stored->top;
                        if (m_resizable) {
                            width = stored->width;
                            height = stored->height;
                        }
                    }
                }
            }
            // The order matters: the start position may replace the stored one, and the result is
            // then moved onto a screen, so an entry from an unplugged monitor still opens in view.
            _applyStartPosition(placementFound, left, top, width, height);
            _moveOntoScreen(left, top, width, height);
            m_root->SetRect(left, top, left + width, top + height);
            setWindowRect(left, top, width, height);
            m_root->Pack(VARIANT_TRUE);
            if (m_resizable) {
                m_sizeGrip = new QSizeGrip(this);
                m_sizeGrip->resize(DialogFrame::kGripWidth, DialogFrame::kGripHeight);
                m_sizeGrip->move(QDialog::width() - DialogFrame::kGripWidth,
                                 QDialog::height() - DialogFrame::kGripHeight);
                m_sizeGrip->show();
                m_sizeGrip->raise();
            }
        }
    }
    if (m_root)
        _loadIcon();
    _findDefaultButton();
    const CComPtr<IDForm> form = _rootForm();
    if (form) {
        VARIANT_BOOL hide = VARIANT_FALSE;
        form->get_HideSizeGrip(&hide);
        if (hide)
            showSizeGrips(false);
    }
    _applyBeforeShow();
    // A parent window overrides the position found above: for a parent 800 wide at 100 and a
    // dialog 400 wide, left is 100 + 200 = 300.
    if (m_parentWindow) {
        int left = 0, top = 0, width = 0, height = 0;
        windowRect(left, top, width, height);
        const QRect parent = m_parentWindow->frameGeometry();
        setWindowRect(parent.left() + (parent.width() - width) / 2, parent.top() + (parent.height() - height) / 2,
                      width, height);
    }
    // Started even when the dialog stays hidden; _afterLoadTick waits for it to become visible.
    startWindowTimer(kAfterLoadTimerId, kAfterLoadPeriodMs);
}

std::string CEngineDialog::_placementKey() const { return DialogPlacementFile::normalizeKey(m_path, m_title); }

// WindowsDefaultLocation keeps left and top unless the placement file had no entry. Any other
// position ends centred, on the owner's frame for CenterParent when there is an owner and
// otherwise on the primary screen, and so overrides a stored position. A centre of 960 and a width
// of 400 give a left of 760.
void CEngineDialog::_applyStartPosition(bool placementFound, int& left, int& top, int width, int height)
{
    const CComPtr<IDForm> form = _rootForm();
    if (!form)
        return;
    tagEStartPosition position = WindowsDefaultLocation;
    form->get_StartPosition(&position);
    if (position == WindowsDefaultLocation && !placementFound)
        position = CenterScreen;
    if (position == WindowsDefaultLocation)
        return;
    QPoint centre;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        centre = screen->geometry().center();
    if (position == CenterParent && parentWidget())
        centre = parentWidget()->frameGeometry().center();
    left = centre.x() - width / 2;
    top = centre.y() - height / 2;
}

void CEngineDialog::_moveOntoScreen(int& left, int& top, int width, int height) const
{
    // At least 1 by 1, since an empty rectangle intersects nothing and would be moved even from a
    // visible spot.
    const QRect wanted(left, top, std::max(width, 1), std::max(height, 1));
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QScreen* nearest = nullptr;
    long best = -1;
    for (QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        // Any overlap with a screen is enough to leave the window alone, even when part of it lies
        // outside.
        if (area.intersects(wanted))
            return;
        const QPoint d = area.center() - wanted.center();
        const long distance = long(d.x()) * d.x() + long(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    // On a screen from 0 to 1919 a left of 3000 becomes 1520 for a width of 400, and 0 for a width
    // of 2500.
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - width));
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - height));
}

// Sets the form's icon at most once. With UseAssocIcon the path names a file whose system icon is
// taken; otherwise the file is itself the image.
void CEngineDialog::_loadIcon()
{
    const CComPtr<IDForm> form = _rootForm();
    if (!form || m_iconLoaded)
        return;
    CComBSTR icon;
    VARIANT_BOOL assoc = VARIANT_FALSE;
    form->get_Icon(&icon);
    form->get_UseAssocIcon(&assoc);
    const QString path = QString::fromStdU16String(std::u16string(KvBstrView(icon)));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QIcon loaded = assoc ? QFileIconProvider().icon(QFileInfo(path)) : QIcon(path);
    if (loaded.isNull())
        return;
    setWindowIcon(loaded);
    m_iconLoaded = true;
}

void CEngineDialog::_findDefaultButton()
{
    for (const Registration& record : m_records) {
        LONG_PTR handle = 0;
        if (record.control->get_element(&handle) != S_OK || !handle)
            continue;
        auto* button = qobject_cast<QPushButton*>(CHandleTable::instance().window(std::uint32_t(handle)));
        if (button && button->isDefault()) {
            button->raise();
            m_defaultButton = button;
            return;
        }
    }
}

void CEngineDialog::_applyBeforeShow()
{
    const CComPtr<IDForm> form = _rootForm();
    m_beforeShow = VARIANT_TRUE;
    if (form)
        form->OnBeforeShow(&m_beforeShow);
    if (m_path.empty() || !m_root)
        m_beforeShow = m_modal ? m_beforeShow : VARIANT_FALSE; // a modeless dialog without content never shows
    if (m_beforeShow == VARIANT_TRUE) {
        // A modal dialog is shown by runModal, just before its loop.
        if (!m_modal)
            show();
        return;
    }
    // kept hidden and out of the taskbar until the window control shows it
    setWindowFlag(Qt::Tool, true);
}

void CEngineDialog::restoreStyle()
{
    // Changing a window flag hides the window in Qt, so its visibility is read first and restored
    // after.
    if (windowFlags().testFlag(Qt::Tool) && m_beforeShow != VARIANT_TRUE) {
        const bool visible = isVisible();
        setWindowFlag(Qt::Tool, false);
        if (visible)
            show();
    }
}

void CEngineDialog::activate()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// The earliest created dialog with exactly this title wins; those not yet initialised or already
// torn down are passed over.
CEngineDialog* CEngineDialog::findByTitle(const QString& title)
{
    for (CEngineDialog* dialog : s_live())
        if (dialog->m_initialized && !dialog->m_destroyed && dialog->windowTitle() == title &&
            dialog->nextCommandId() > 0)
            return dialog;
    return nullptr;
}

// ---- geometry

// The outer rectangle is the client area's with the frame table's border and
// caption around it, whatever frame the platform draws (none offscreen).
void CEngineDialog::setWindowRect(int left, int top, int width, int height)
{
    // With a frame of 4 and a caption of 20, an outer 400 x 300 at 100,100 gives a client area of
    // 392 x 272 at 104,124. Neither side falls below 1.
    const int frame = DialogFrame::frame(m_resizable);
    setGeometry(left + frame, top + frame + DialogFrame::kCaption, std::max(width - 2 * frame, 1),
                std::max(height - 2 * frame - DialogFrame::kCaption, 1));
}

// Undoes the arithmetic of setWindowRect with the same frame table, so a stored rectangle comes
// back unchanged.
void CEngineDialog::windowRect(int& left, int& top, int& width, int& height) const
{
    const int frame = DialogFrame::frame(m_resizable);
    left = geometry().x() - frame;
    top = geometry().y() - frame - DialogFrame::kCaption;
    width = QDialog::width() + 2 * frame;
    height = QDialog::height() + 2 * frame + DialogFrame::kCaption;
}

void CEngineDialog::clientSize(int& width, int& height) const
{
    width = QDialog::width();
    height = QDialog::height();
}

void CEngineDialog::showSizeGrips(bool show)
{
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QSizeGrip*>(child) || qobject_cast<QScrollBar*>(child))
            child->setVisible(show);
}

void CEngineDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_root || m_closing)
        return;
    // Remembered so that a grip hidden through HideSizeGrip stays hidden after the layout.
    const bool gripVisible = m_sizeGrip && m_sizeGrip->isVisible();
    if (gripVisible)
        m_sizeGrip->hide();
    int left = 0, top = 0, width = 0, height = 0;
    windowRect(left, top, width, height);
    m_root->SetRect(left, top, left + width, top + height);
    m_root->Pack(VARIANT_TRUE);
    if (m_sizeGrip) {
        m_sizeGrip->move(QDialog::width() - DialogFrame::kGripWidth, QDialog::height() - DialogFrame::kGripHeight);
        m_sizeGrip->raise();
        if (gripVisible)
            m_sizeGrip->show();
    }
    update();
}

// ---- timers

bool CEngineDialog::startWindowTimer(UINT timerId, int milliseconds)
{
    return m_timers.start(*this, timerId, milliseconds);
}

void CEngineDialog::killWindowTimer(UINT timerId) { m_timers.kill(*this, timerId); }

void CEngineDialog::timerEvent(QTimerEvent* event)
{
    // 0 means that the timer is not one of m_timers. Ids other than the two handled here go to the
    // engine's window side.
    const UINT ours = m_timers.idOf(event->timerId());
    if (ours == 0) {
        QDialog::timerEvent(event);
        return;
    }
    if (ours == kScriptTimerId) {
        if (const CComPtr<IDForm> form = _rootForm())
            form->OnTimer();
    } else if (ours == kAfterLoadTimerId) {
        _afterLoadTick();
    } else if (m_engine) {
        CComPtr<IDEngineWindowSide> side;
        if (SUCCEEDED(m_engine.QueryInterface(&side.p)) && side)
            side->OnTimer(ours);
    }
}

void CEngineDialog::_afterLoadTick()
{
    if (!isVisible() || m_afterLoadFired)
        return;
    // Stopped and marked before the callbacks, so a tick that arrives while OnAfterLoad is running
    // cannot call it a second time.
    killWindowTimer(kAfterLoadTimerId);
    m_afterLoadFired = true;
    if (const CComPtr<IDForm> form = _rootForm())
        form->OnAfterLoad();
    CComPtr<IDEngineWindowSide> side;
    // m_engine is tested here because OnAfterLoad may have closed the dialog, which clears it.
    if (m_engine && SUCCEEDED(m_engine.QueryInterface(&side.p)) && side)
        side->OnDialogLoaded();
}

// ---- commands, Enter and Escape

void CEngineDialog::onCommand(int commandId, UINT code)
{
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [commandId](const Registration& r) { return r.commandId == commandId; });
    if (it == m_records.end() || !it->control)
        return;
    // Copies, because OnCommand can run script that destroys the window and empties m_records,
    // which would leave the iterator dangling.
    const CComPtr<IDControl> control = it->control;
    const CComBSTR name = it->name;
    VARIANT_BOOL handled = VARIANT_FALSE;
    control->OnCommand(code, &handled);
    // Only code 0, the click sent by _connectButton, goes on to accept, cancel or a dialog result.
    if (code != 0 || m_destroyed)
        return;
    const CComPtr<IDForm> form = _rootForm();
    if (!form)
        return;
    CComBSTR accept, cancel, type;
    form->get_AcceptButtonName(&accept);
    form->get_CancelButtonName(&cancel);
    const std::u16string lowered = s_lowerText(name);
    // The name decides, without regard to case. OnOK may clear canClose to veto, or may close the
    // dialog itself. The result is stored first because _closeWith destroys a modeless window at
    // once and reads it there.
    if (!lowered.empty() && lowered == s_lowerText(accept)) {
        VARIANT_BOOL canClose = VARIANT_TRUE;
        form->OnOK(&canClose);
        if (canClose && !m_destroyed) {
            form->put_DialogResult(ResOK);
            _closeWith(1); // a modeless dialog goes as OnOK has it, without the cancel path
        }
        return;
    }
    if (!lowered.empty() && lowered == s_lowerText(cancel)) {
        VARIANT_BOOL canClose = VARIANT_TRUE;
        form->OnCancel(&canClose);
        if (canClose && !m_destroyed) {
            form->put_DialogResult(ResCancel);
            _closeWith(2);
        }
        return;
    }
    // Another button only hands its DialogResult to the form, and only if the control handled the
    // click and the value converts to a number.
    if (!handled)
        return;
    control->get_type(&type);
    if (s_lowerText(type) != u"button")
        return;
    CComPtr<IDispatch> dispatch;
    control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch.p));
    CComVariant value;
    if (dispatch && DispatchPropertyReader(dispatch).Get(u"DialogResult", &value) == S_OK && value.vt != VT_EMPTY &&
        value.ChangeType(VT_I4) == S_OK)
        form->put_DialogResult(tagEDialogResult(value.lVal));
}

// The control the script knows by name gets OnClick (the accept or cancel button).
void CEngineDialog::_clickNamedControl(const CComBSTR& name)
{
    // The name is looked up as a member of the script itself. An unknown name, or a value that is
    // not a control, does nothing.
    CComPtr<IDispatchEx> script;
    DISPID id = DISPID_UNKNOWN;
    if (!name || name.Length() == 0 || !m_engine || FAILED(m_engine.QueryInterface(&script.p)) || !script ||
        FAILED(script->GetDispID(name, 0, &id)) || id <= 0)
        return;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    CComVariant object;
    CComPtr<IDControl> control;
    if (SUCCEEDED(script->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &object, nullptr, nullptr)) &&
        object.vt == VT_DISPATCH && object.pdispVal &&
        SUCCEEDED(object.pdispVal->QueryInterface(IID_IDControl, reinterpret_cast<void**>(&control.p))))
        control->OnClick();
}

// The accept button's OnClick runs first, then the form's OnOK, which may veto. m_destroyed is
// tested afterwards because either call may have closed the dialog. Without a form the dialog
// closes with code 1 straight away.
void CEngineDialog::onOK()
{
    const CComPtr<IDForm> form = _rootForm();
    if (!form) {
        _closeWith(1);
        return;
    }
    CComBSTR accept;
    form->get_AcceptButtonName(&accept);
    _clickNamedControl(accept);
    VARIANT_BOOL canClose = VARIANT_TRUE;
    const HRESULT answer = form->OnOK(&canClose);
    if (!canClose || m_destroyed)
        return;
    if (answer == S_FALSE && (!accept || accept.Length() == 0))
        return; // Enter without an accept button or handler does nothing
    form->put_DialogResult(ResOK);
    _closeWith(1);
}

// Shared by Escape, closing the window and postCloseMessage. The cancel button's OnClick runs
// first, then OnCancel, and a cleared canClose leaves the dialog open. The modal code is 2.
void CEngineDialog::onCancel()
{
    const CComPtr<IDForm> form = _rootForm();
    if (!form) {
        _closeWith(2);
        return;
    }
    CComBSTR cancel;
    form->get_CancelButtonName(&cancel);
    _clickNamedControl(cancel);
    VARIANT_BOOL canClose = VARIANT_TRUE;
    form->OnCancel(&canClose);
    if (!canClose || m_destroyed)
        return;
    if (!m_closing)
        form->put_DialogResult(ResCancel);
    _closeWith(2);
}

// A modal window only ends its loop here and is torn down by runModal; a modeless one is torn down
// now, so callers do nothing after this.
void CEngineDialog::_closeWith(int code)
{
    if (m_modal)
        endModal(code);
    else
        _destroyWindow();
}

// m_endRequested covers a call made before the loop exists: m_loop is null then, and runModal sees
// the flag and returns this code without starting a loop.
void CEngineDialog::endModal(int code)
{
    m_modalCode = code;
    m_endRequested = true;
    if (m_loop)
        m_loop->exit(code);
}

// Queued, so the script or message handler that asks for the close returns first. The state is
// tested on delivery, as the dialog may have gone in the meantime.
void CEngineDialog::postCloseMessage()
{
    QPointer<CEngineDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_initialized && !self->m_destroyed)
                self->onCancel();
        },
        Qt::QueuedConnection);
}

void CEngineDialog::keyPressEvent(QKeyEvent* event)
{
    // KeypadModifier comes with the numeric keypad's Enter. A visible, enabled default button
    // takes Enter as a click; otherwise onOK answers.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (m_defaultButton && m_defaultButton->isVisible() && m_defaultButton->isEnabled())
                m_defaultButton->click();
            else
                onOK();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            onCancel();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CEngineDialog::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the cancel path decides
    if (m_initialized && !m_destroyed && !m_closing)
        onCancel();
}

// Returns true when the key is used up. Ctrl+Tab turns tab pages and is passed on when no tab
// control is found; Qt reports Shift+Tab as Key_Backtab.
bool CEngineDialog::preTranslateKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    const bool backwards = event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->modifiers().testFlag(Qt::ControlModifier))
        return m_root && _cycleTabPage(m_root, backwards);
    focusNextPrevChild(!backwards); // once: the key goes no further
    return true;
}

// Walks the control tree depth first and turns the first visible tab control. Hidden controls are
// skipped with all they contain, and a level ends when GetItem has no further item.
bool CEngineDialog::_cycleTabPage(IDControl* control, bool backwards)
{
    CComPtr<IDispatch> childrenDispatch;
    CComPtr<IControlItems> children;
    if (control->get_children(&childrenDispatch) != S_OK || !childrenDispatch ||
        FAILED(childrenDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&children.p))))
        return false;
    for (LONG i = 0;; ++i) {
        CComVariant item;
        if (children->GetItem(i, &item) != S_OK)
            return false;
        CComPtr<IDControl> child;
        if (item.vt != VT_DISPATCH || !item.pdispVal ||
            FAILED(item.pdispVal->QueryInterface(IID_IDControl, reinterpret_cast<void**>(&child.p))))
            continue;
        VARIANT_BOOL visible = VARIANT_FALSE;
        child->get_visible(&visible);
        if (!visible)
            continue;
        CComPtr<IDTabCtrl> tabs;
        if (SUCCEEDED(child->QueryInterface(IID_IDTabCtrl, reinterpret_cast<void**>(&tabs.p))) && tabs) {
            LONG page = -1, count = -1;
            tabs->get_selected(&page);
            CComPtr<IDispatch> itemsDispatch;
            CComPtr<IControlItems> items;
            if (tabs->get_items(&itemsDispatch) == S_OK && itemsDispatch &&
                SUCCEEDED(itemsDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&items.p))))
                items->GetCount(&count);
            // Wraps at both ends: with three pages, backwards from 0 gives 2 and forwards from 2
            // gives 0.
            if (backwards)
                page = page < 1 ? count - 1 : page - 1;
            else
                page = page + 1 < count ? page + 1 : 0;
            tabs->put_selected(page);
            return true;
        }
        if (_cycleTabPage(child, backwards))
            return true;
    }
}

// ---- running

int CEngineDialog::runModal()
{
    _initialize();
    setWindowModality(Qt::ApplicationModal);
    // a script that ended the run while the dialog loaded (its top level,
    // OnLoad, OnBeforeShow) asked before any loop ran: the window never shows
    // and no loop starts, or nothing would ever end it
    const bool endedWhileLoading = m_endRequested;
    if (m_beforeShow == VARIANT_TRUE && !m_destroyed && !endedWhileLoading) {
        show();
        if (m_maximize)
            showMaximized();
    }
    if (!m_destroyed && !endedWhileLoading) {
        QEventLoop loop;
        // Lets endModal reach the loop; cleared again before the local loop goes out of scope.
        m_loop = &loop;
        m_modalCode = loop.exec();
        m_loop = nullptr;
    }
    hide();
    // Does nothing if script already tore the window down. The runner's release is queued, so
    // m_modalCode can still be read below.
    _destroyWindow();
    return m_modalCode;
}

void CEngineDialog::createModeless()
{
    _initialize();
    // Only when already visible, since showMaximized would also show a dialog that was kept
    // hidden.
    if (m_maximize && isVisible())
        showMaximized();
}

void CEngineDialog::endNestedRun()
{
    // With two nested runs the first return leaves 1 and does nothing; the second reaches 0 and
    // queues the postponed teardown, so the inner script's calls unwind first.
    if (--m_nestedRuns > 0 || !m_destroyPending)
        return;
    QPointer<CEngineDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->_destroyWindow();
        },
        Qt::QueuedConnection);
}

// Tears the window down once, in an order the steps depend on: the placement and the form's result
// are read while the root still exists, then controls, timers, engine and endpoint go.
void CEngineDialog::_destroyWindow()
{
    if (m_destroyed || !m_initialized)
        return;
    if (m_nestedRuns > 0) { // the inner dialog's script is on the stack: go once it has returned
        m_destroyPending = true;
        hide();
        return;
    }
    // Set before any script is called, so a close request made from OnClosed returns at once.
    m_destroyed = true;
    killWindowTimer(kAfterLoadTimerId);
    m_closing = true;
    if (!m_modal)
        CModelessDialogs::remove(this);
    if (!m_placementFile.empty() && m_root) {
        DialogPlacement placement;
        windowRect(placement.left, placement.top, placement.width, placement.height);
        placement.maximized = isMaximized();
        DialogPlacementFile::write(m_placementFile, _placementKey(), placement);
    }
    if (const CComPtr<IDForm> form = _rootForm()) {
        form->OnClosed();
        // Read after OnClosed, which may still change the result; m_dialogResult keeps it once the
        // form is gone.
        tagEDialogResult result = ResUnknown;
        form->get_DialogResult(&result);
        m_dialogResult = int(result);
    }
    std::vector<Registration> records;
    records.swap(m_records);
    records.clear();
    if (m_root) {
        const CComPtr<IDControl> root = m_root;
        // Cleared before CleanUp, so a resize or timer during it finds no root; the local
        // reference keeps the control alive until the call is done. The engine below goes the same
        // way.
        m_root = nullptr;
        root->CleanUp();
    }
    m_timers.killAll(*this);
    if (m_engine) {
        const CComPtr<IDEngine> engine = m_engine;
        m_engine = nullptr;
        engine->CleanUp();
    }
    m_endpoint.reset();
    hide();
    m_closing = false;
    // Posted to the application and not to this dialog, so the release still happens if the dialog
    // is deleted first. The queued call holds its own reference.
    if (m_runner) // let go of the runner once this call has returned (it may delete this object)
        QMetaObject::invokeMethod(qApp, [runner = CComPtr<IUnknown>(m_runner)]() mutable { runner = nullptr; },
                                  Qt::QueuedConnection);
    m_runner = nullptr;
    // The exchange empties the member, so the callback is queued at most once.
    if (m_onDestroyed)
        QMetaObject::invokeMethod(this, std::exchange(m_onDestroyed, {}), Qt::QueuedConnection);
}
