// CFrameBarControls: the controls of the main frame's toolbars that the frame
// makes or adjusts, the bar reset and the customize dialog.
#include "CFrameBarControls.h"

#include "CCJSlider.h"
#include "CCJSliderCtrl.h"
#include "KorvaneIds.h"

#include <CMyCommandBars.h>
#include <kit/CKitResources.h>
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPCustomizeSheet.h>

using namespace korvane;

namespace {

// The zoom slider's width in the view toolbar, and the spacers'.
constexpr int kZoomSliderWidth = 100;
constexpr int kSpacerWidth = 8;
// The kit's string of the new-menu category.
constexpr UINT kIdsNewMenu = 9162;
// Added to the flags of the zoom controls: they keep to the right of the bar.
constexpr DWORD kZoomControlFlag = 1;

} // namespace

// Only stores the two pointers. No hook is set until install(), so an object that is built but not
// installed changes nothing on the bars.
CFrameBarControls::CFrameBarControls(CXTPCommandBars* bars, ITranslateInterface* translator)
    : m_bars(bars), m_translator(translator)
{
}

CFrameBarControls::~CFrameBarControls()
{
    // The three handlers capture this, and the bars outlive this object. They are emptied here
    // because a later toolbar load or bar reset would otherwise call into a destroyed object.
    if (m_bars) {
        m_bars->SetCreateControlHandler({});
        m_bars->SetAfterCreateControlHandler({});
        m_bars->SetResetBarHandler({});
    }
}

void CFrameBarControls::install()
{
    if (!m_bars)
        return;
    m_bars->SetCreateControlHandler([this](CXTPCreateControl& request) { return onCreateControl(request); });
    m_bars->SetAfterCreateControlHandler([this](CXTPControl* control) { onControlCreated(control); });
    m_bars->SetResetBarHandler([this](CXTPCommandBar* bar) { return onBarReset(bar); });
}

CCJSlider* CFrameBarControls::getZoomSlider() const
{
    // The QPointer reads null once the slider's window has been destroyed, so control() is reached
    // only while the window lives.
    return m_zoomSlider ? m_zoomSlider->control() : nullptr;
}

CString CFrameBarControls::translate(const char* key) const
{
    // Without a translator the key itself becomes the visible text.
    return m_translator ? m_translator->translate(key) : CString(key);
}

// True means the request is answered, either with a control already added to the bar or, for the
// caption, with a changed type alone. False leaves the request as it came.
bool CFrameBarControls::onCreateControl(CXTPCreateControl& request)
{
    if (!request.bar)
        return false;
    switch (request.id) {
    case ID_LAYOUT_BUTTON: {
        CXTPControl* control = request.bar->GetControls()->Add(xtpControlButtonPopup, request.id);
        const std::vector<CKitMenuItem>* menu = CKitResources::instance().menu(IDR_LAYOUT_MENU);
        // The popup is filled only when the button has a command bar and the resource holds at
        // least one menu. Otherwise the button is still handed back, just without these entries.
        if (CXTPCommandBar* popup = control->GetCommandBar(); popup && menu && !menu->empty()) {
            popup->LoadMenuItems(menu->front().popup);
            translateCommandBar(popup, m_translator);
        }
        request.control = control;
        return true;
    }
    case ID_ZOOM_SLIDER: {
        auto slider = std::make_unique<CCJSlider>(request.bar, request.id);
        slider->SetWidth(kZoomSliderWidth);
        // Taken before the move below, because the unique_ptr is empty once Add has received the
        // slider.
        m_zoomSlider = slider->getSliderCtrl();
        request.control = request.bar->GetControls()->Add(std::move(slider));
        return true;
    }
    case ID_ZOOM_CAPTION: request.type = xtpControlLabel; return true;
    default: return false;
    }
}

void CFrameBarControls::onControlCreated(CXTPControl* control)
{
    if (!control)
        return;
    // The cases that break go on to the last line and get the zoom flag added. The spacer and
    // unknown ids return before it.
    switch (control->GetID()) {
    case ID_ZOOM_CAPTION:
        // The caption starts from 0, so old flags do not survive: 0 | 1 gives 1. The other zoom
        // controls keep their flags and gain the bit.
        control->SetFlags(0);
        control->SetCaption(translate(KORVANE_KEY("ID_ZOOM_CAPTION")));
        break;
    case ID_ZOOM_DEFAULT:
        control->SetCaption(translate(KORVANE_KEY("ID_ZOOM_DEFAULT")));
        control->SetTooltip(translate(KORVANE_KEY("ID_ZOOM_DEFAULT_TIP")));
        control->SetStyle(xtpButtonIconAndCaption);
        break;
    case ID_SPACER: control->SetWidth(kSpacerWidth); return;
    case ID_ZOOM_FIT:
        // Here the control's own caption is the translation key, unlike the fixed keys above.
        control->SetCaption(translate(control->GetCaption().GetString()));
        control->SetStyle(xtpButtonIconAndCaption);
        break;
    case ID_ZOOM_SLIDER: break;
    default: return;
    }
    control->SetFlags(control->GetFlags() | kZoomControlFlag);
}

bool CFrameBarControls::onBarReset(CXTPCommandBar* bar)
{
    if (!bar)
        return false;
    bar->GetControls()->RemoveAll();
    return true;
}

void CFrameBarControls::showCustomizeDialog(QWidget* parent)
{
    if (!m_bars)
        return;
    CXTPCustomizeSheet sheet(m_bars, parent);
    sheet.AddOptionsPage();
    CXTPCustomizeCommandsPage* commands = sheet.GetCommandsPage();
    if (CXTPMenuBar* menuBar = m_bars->GetMenuBar()) {
        const CXTPControls* menus = menuBar->GetControls();
        for (int i = 0; i < menus->GetCount(); ++i) {
            const CXTPControl* menu = menus->GetAt(i);
            CString name = menu->GetCaption();
            // An ampersand marks the access key in a menu caption, so "&File" becomes the category
            // "File".
            name.Replace("&", "");
            CXTPCommandBar* category = commands->InsertCategory(name);
            const CXTPCommandBar* popup = menu->GetCommandBar();
            // A menu without a popup keeps its category, which then stays empty.
            if (!category || !popup)
                continue;
            // Each entry is cloned, so the original stays in its menu.
            for (int j = 0; j < popup->GetControls()->GetCount(); ++j)
                category->GetControls()->Add(popup->GetControls()->GetAt(j)->Clone(category));
        }
    }
    const std::optional<CString> newMenu = CKitResources::instance().string(kIdsNewMenu);
    commands->AddNewMenuCategory(newMenu ? *newMenu : CString("New Menu"));
    sheet.DoModal();
}
