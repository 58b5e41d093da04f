// CTrelliqContainerWnd: building the parts, layout, modes and the drives menu.
#include "CTrelliqContainerWnd.h"

#include "CAddressComboBoxEx.h"
#include "CAddressComponent.h"
#include "CAddressEdit.h"
#include "CDrivesButton.h"
#include "CPathComponent.h"
#include "TrelliqItems.h"

#include <HandleTable.h>
#include <IconHandle.h>
#include <gdi/CDC.h>

#include <QApplication>
#include <QPalette>
#include <QResizeEvent>

// The bar's own window: transparent, it only lays its parts out.
class CTrelliqContainerWidget : public QWidget {
public:
    CTrelliqContainerWidget(CTrelliqContainerWnd& owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("TrelliqContainer"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Qt calls this on each resize of the host-owned window; the size comes from the event and
        // the owner places the parts.
        m_owner._layout(event->size().width(), event->size().height());
    }

private:
    CTrelliqContainerWnd& m_owner;
};

namespace {

constexpr int kBreadcrumbX = 23;

COLORREF windowColor()
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    return makeColorRef(base.red(), base.green(), base.blue());
}

} // namespace

// The palette is read once, at construction; later changes of colour arrive through
// setBackgroundColor.
CTrelliqContainerWnd::CTrelliqContainerWnd() : m_backgroundColor(windowColor()) {}

CTrelliqContainerWnd::~CTrelliqContainerWnd()
{
    // The widget holds a reference to this object and the connected lambdas capture it, so the
    // window has to go first.
    destroy();
}

bool CTrelliqContainerWnd::create(HWND parent)
{
    // A second call keeps the existing window and ignores the parent it was given.
    if (m_window)
        return true;
    QWidget* host = CHandleTable::instance().window(parent);
    if (!host)
        return false;
    auto* window = new CTrelliqContainerWidget(*this, host); // owned by the host's window (Qt parent)
    m_window = window;
    m_isEditMode = false;

    // The flags decide here which parts are built at all. A part left out is simply absent, which
    // is why the other methods test each pointer before use.
    if (!(m_flags & kTrelliqNoEditCombo)) {
        m_editComponent = new nspAddressComponent::CAddressComponent(window); // child
        m_editComponent->setSupport(m_support);
        // The window is the context object of this connection, so Qt drops the lambda together
        // with the window. The connections below rely on the same.
        QObject::connect(m_editComponent, &nspAddressComponent::CAddressComponent::editFinished, window,
                         [this] { setEditMode(false); });
    }
    if (!(m_flags & kTrelliqNoBreadcrumb)) {
        m_breadcrumb = new nspPathComponent::CPathComponent(window); // child
        m_breadcrumb->move(kBreadcrumbX, 0);
        m_breadcrumb->setBackgroundColor(m_backgroundColor);
        m_breadcrumb->setSupport(m_support);
        QObject::connect(m_breadcrumb, &nspPathComponent::CPathComponent::editModeRequested, window,
                         [this] { setEditMode(true); });
    }
    if (!(m_flags & kTrelliqNoDrivesButton)) {
        m_drivesButton = new CDrivesButton(window); // child
        m_drivesButton->setIconSize(QSize(kIconSize, kIconSize));
        QObject::connect(m_drivesButton, &QToolButton::clicked, window, [this] { openDrivesMenu(); });
        _updateDrivesTooltip();
    }
    window->setGeometry(host->rect());
    // Qt holds back the resize event of a hidden widget until it is shown, so the parts are placed
    // by hand before show.
    _layout(window->width(), window->height());
    window->show();
    return true;
}

void CTrelliqContainerWnd::destroy()
{
    // the widget may already be gone with its host
    delete m_window.data();
    m_window.clear();
    m_isEditMode = false;
}

void CTrelliqContainerWnd::setSupport(ITrelliqSupport* support)
{
    // Stored even while there is no window, because create hands it to the parts it builds. The
    // tooltip below reads the member, so it must be set first. The drives icon is not fetched
    // again until update.
    m_support = support;
    if (m_breadcrumb && !(m_flags & kTrelliqNoBreadcrumb))
        m_breadcrumb->setSupport(support);
    if (m_editComponent && !(m_flags & kTrelliqNoEditCombo))
        m_editComponent->setSupport(support);
    if (m_drivesButton)
        _updateDrivesTooltip();
}

HWND CTrelliqContainerWnd::windowHandle() const
{
    return m_window ? CHandleTable::instance().windowHandle(m_window) : 0;
}

void CTrelliqContainerWnd::setBackgroundColor(COLORREF color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    if (m_breadcrumb)
        m_breadcrumb->setBackgroundColor(color);
}

void CTrelliqContainerWnd::_updateDrivesTooltip()
{
    if (!m_drivesButton)
        return;
    m_drivesButton->setToolTip(QString::fromStdU16String(trelliqDrivesButtonTooltip(m_support)));
}

void CTrelliqContainerWnd::update()
{
    if (!m_window)
        return;
    if (m_drivesButton && m_support) {
        CComPtr<IExtractIconA> extract;
        if (SUCCEEDED(m_support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IExtractIconA, reinterpret_cast<void**>(&extract))) &&
            extract) {
            HICON small = nullptr;
            // The size argument holds the large icon's size in the low word and the small one's in
            // the high word. Only the small icon is wanted, so the large pointer is null; a size
            // of 16 would be passed as 0x100000.
            if (SUCCEEDED(extract->Extract(nullptr, 0, nullptr, &small, static_cast<UINT>(kIconSize) << 16)) && small)
                m_drivesButton->setIcon(KvIconOf(small));
            // The extracted handle belongs to the caller, so it is destroyed once the button has
            // been given its icon.
            DestroyIcon(small);
        }
    }
    _updateDrivesTooltip();
    if (m_breadcrumb)
        m_breadcrumb->refresh();
    m_window->update();
}

void CTrelliqContainerWnd::_layout(int cx, int cy)
{
    // An entirely empty size is ignored and the parts keep their places; a zero in just one
    // direction is still laid out.
    if (cx < 0 || cy < 0 || (cx == 0 && cy == 0))
        return;
    // The button is the icon plus one pixel on each side, centred vertically: with a 16 pixel icon
    // in a bar 24 high, y is (24 - 16 - 2) / 2 = 3.
    if (m_drivesButton)
        m_drivesButton->setGeometry(2, (cy - kIconSize - 2) / 2, kIconSize + 2, kIconSize + 2);
    // Three pixels stay free at the right: for cx = 200 the width is 174, from 23 up to 197. Below
    // 26 the width is held at 0 instead of going negative.
    if (m_breadcrumb)
        m_breadcrumb->setGeometry(kBreadcrumbX, 0, std::max(cx - 26, 0), cy);
    // The edit part covers the whole bar, the button's place included, so setEditMode hides the
    // other parts while it is shown.
    if (m_editComponent)
        m_editComponent->setGeometry(0, 0, cx, cy);
}

void CTrelliqContainerWnd::setEditMode(bool isOn)
{
    if (!m_window)
        return;
    m_isEditMode = isOn;
    if (isOn) {
        if (m_breadcrumb && !(m_flags & kTrelliqNoBreadcrumb))
            m_breadcrumb->hide();
        if (m_drivesButton && !(m_flags & kTrelliqNoDrivesButton))
            m_drivesButton->hide();
        if (m_editComponent && !(m_flags & kTrelliqNoEditCombo))
            m_editComponent->showComponent(true);
        return;
    }
    // The edit part goes away before the parts beneath it return, the reverse of the order above.
    if (m_editComponent && !(m_flags & kTrelliqNoEditCombo))
        m_editComponent->showComponent(false);
    if (m_breadcrumb)
        m_breadcrumb->show();
    if (m_drivesButton)
        m_drivesButton->show();
    m_window->update();
}

void CTrelliqContainerWnd::openDrivesMenu()
{
    if (!m_support || (m_flags & kTrelliqNoDrivesButton))
        return;
    CComPtr<IContextMenu> menu;
    if (FAILED(m_support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IContextMenu, reinterpret_cast<void**>(&menu))) || !menu)
        return;
    // below the button's left edge; below the bar's own corner while it has no button
    QPointer<CDrivesButton> button(m_drivesButton);
    // With neither button nor window the anchor stays at 0, 0.
    QPoint anchor;
    if (button)
        anchor = button->mapToGlobal(QPoint(0, button->height()));
    else if (m_window)
        anchor = m_window->mapToGlobal(QPoint(2, m_window->height()));
    if (button)
        button->setMenuOpen(true);
    m_tracker.show(button ? CHandleTable::instance().windowHandle(button) : windowHandle(), anchor, menu);
    // The bar may be torn down while the menu is up, so the button and the window are tested again
    // through guarded pointers before they are touched.
    if (button)
        button->setMenuOpen(false);
    if (m_window)
        m_window->update();
}
