// CDFormDialog: the embedded definition's window inside a form control.
#include "CDFormDialog.h"

#include "CDMFCEngine.h"
#include "CDWindow.h"

#include <HandleTable.h>
#include <TextConv.h>

#include <QAbstractButton>
#include <QMetaObject>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

// Shows an embedded dialog definition as a child widget and acts as host for its engine.
// initialize() hands the engine a token for this object; the root control has to arrive through
// registerControl() during that call, since its size then becomes the widget's geometry.
// Afterwards button clicks run through onCommand() to the registered controls, and timer ticks
// through timerEvent() to the form or the engine. tearDown() undoes this and may run more than
// once.
CDFormDialog::CDFormDialog(QWidget* parent) : QWidget(parent) {}

CDFormDialog::~CDFormDialog()
{
    // The engine is cleaned up while the token is still registered, so a control that asks for its
    // host during CleanUp() can still resolve it.
    tearDown();
    if (m_hostToken)
        CHandleTable::instance().release(m_hostToken);
}

std::uint32_t CDFormDialog::windowHandle() { return CHandleTable::instance().windowHandle(this); }

CString CDFormDialog::caption() { return CString(fromQString(windowTitle()).c_str()); }

HRESULT CDFormDialog::createWindowControl(IDControl** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return CDWindow::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(out));
}

void CDFormDialog::registerControl(IDControl* control, int commandId)
{
    if (!control)
        return;
    if (commandId == kRootCommandId) {
        CComPtr<IDRootControl> root;
        if (SUCCEEDED(control->QueryInterface(IID_IDRootControl, reinterpret_cast<void**>(&root.p))) && root)
            root->AttachWindow(this, this);
        m_root = control;
    }
    m_records.push_back({commandId, CComPtr<IDControl>(control)});
    LONG_PTR handle = 0;
    // Only an exact S_OK with a non-zero handle goes on to the click hook; S_FALSE counts as
    // having no element.
    if (commandId == kRootCommandId || control->get_element(&handle) != S_OK || !handle)
        return;
    auto* button = qobject_cast<QAbstractButton*>(CHandleTable::instance().window(std::uint32_t(handle)));
    // The property marks a button that is already connected. Without it, a second registration for
    // the same widget would run onCommand() twice for each click.
    if (!button || button->property("kvCommandId").isValid())
        return;
    button->setProperty("kvCommandId", commandId);
    connect(button, &QAbstractButton::clicked, this, [this, commandId] { onCommand(commandId, 0); });
}

void CDFormDialog::onCommand(int commandId, UINT code)
{
    // A handler may register controls or call tearDown(), which would invalidate iterators into
    // m_records. The copy also keeps each control referenced until the loop ends. Controls sharing
    // an id are asked in registration order until one reports the command handled.
    for (const Registration& record : std::vector<Registration>(m_records)) {
        if (record.commandId != commandId || !record.control)
            continue;
        VARIANT_BOOL handled = VARIANT_FALSE;
        record.control->OnCommand(code, &handled);
        if (handled)
            return;
    }
}

void CDFormDialog::initialize()
{
    if (m_path.empty() || !m_engine)
        return;
    // Must precede Initialize(), which passes the owner form on as the parent of the root control.
    if (m_ownerForm)
        static_cast<CDMFCEngine*>(m_engine.p)->setOwnerForm(m_ownerForm);
    m_hostToken = CHandleTable::instance().registerObject<IDialogHost>(this);
    CComVariant document(CComBSTR(utf8ToUtf16(m_path)));
    m_engine->Initialize(LONG_PTR(m_hostToken), document);
    if (!m_root)
        return;
    // Measure first, so that the size read below is the content's own; the second Pack() then
    // places the children in it. m_laidOut is still false during setGeometry(), which keeps
    // resizeEvent() from packing in between.
    m_root->Pack(VARIANT_FALSE);
    int left = 0, top = 0, width = 0, height = 0;
    m_root->get_left(&left);
    m_root->get_top(&top);
    m_root->get_width(&width);
    m_root->get_height(&height);
    setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    m_root->Pack(VARIANT_TRUE);
    m_laidOut = true;
    QPointer<CDFormDialog> self(this);
    // OnAfterLoad() runs from the event loop, after initialize() has returned. By then the window
    // may be destroyed or torn down, hence the checks on self and m_root.
    QMetaObject::invokeMethod(
        this,
        [self] {
            CComPtr<IDForm> form;
            if (self && self->m_root && SUCCEEDED(self->m_root.QueryInterface(&form.p)) && form)
                form->OnAfterLoad();
        },
        Qt::QueuedConnection);
}

void CDFormDialog::postCloseMessage()
{
    QPointer<CDFormDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->hide(); // the platform's default for a child dialog: ended, not destroyed
        },
        Qt::QueuedConnection);
}

bool CDFormDialog::startWindowTimer(UINT timerId, int milliseconds)
{
    return m_timers.start(*this, timerId, milliseconds);
}

void CDFormDialog::killWindowTimer(UINT timerId) { m_timers.kill(*this, timerId); }

void CDFormDialog::timerEvent(QTimerEvent* event)
{
    const UINT ours = m_timers.idOf(event->timerId());
    // Zero means the timer is not one of m_timers, so it belongs to QWidget.
    if (ours == 0) {
        QWidget::timerEvent(event);
        return;
    }
    if (ours == kScriptTimerId) {
        CComPtr<IDForm> form;
        if (m_root && SUCCEEDED(m_root.QueryInterface(&form.p)) && form)
            form->OnTimer();
        return;
    }
    CComPtr<IDEngineWindowSide> side;
    if (m_engine && SUCCEEDED(m_engine.QueryInterface(&side.p)) && side)
        side->OnTimer(ours);
}

void CDFormDialog::windowRect(int& left, int& top, int& width, int& height) const
{
    left = x();
    top = y();
    width = QWidget::width();
    height = QWidget::height();
}

void CDFormDialog::clientSize(int& width, int& height) const
{
    width = QWidget::width();
    height = QWidget::height();
}

void CDFormDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_root || !m_laidOut)
        return;
    // SetRect() takes edges, not a size: a 300 by 200 window at (20, 10) passes 20, 10, 320, 210.
    m_root->SetRect(x(), y(), x() + QWidget::width(), y() + QWidget::height());
    m_root->Pack(VARIANT_TRUE);
    update();
}

void CDFormDialog::tearDown()
{
    m_timers.killAll(*this);
    m_records.clear();
    m_root = nullptr;
    if (m_engine) {
        // The member is cleared before CleanUp(), so a nested or later tearDown() finds no engine,
        // while the local reference keeps it alive for the call.
        const CComPtr<IDEngine> engine = m_engine;
        m_engine = nullptr;
        static_cast<CDMFCEngine*>(engine.p)->setOwnerForm(nullptr);
        engine->CleanUp();
    }
}
