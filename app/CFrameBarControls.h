// CFrameBarControls: the main frame's answers to its command bars: the
// controls it makes when a toolbar loads (the layout menu button, the zoom
// slider, the zoom caption), what it sets on controls once made, the reset of
// a bar and the customize dialog. User-interface thread.
#pragma once

#include "CCJSliderCtrl.h"

#include <ITranslateInterface.h>
#include <WinTypes.h>

#include <QPointer>

class CCJSlider;
class CXTPCommandBar;
class CXTPCommandBars;
class CXTPControl;
struct CXTPCreateControl;
class QWidget;

class CFrameBarControls {
public:
    // bars and translator: the frame's, outlive this object.
    CFrameBarControls(CXTPCommandBars* bars, ITranslateInterface* translator);
    CFrameBarControls(const CFrameBarControls&) = delete;
    CFrameBarControls& operator=(const CFrameBarControls&) = delete;
    ~CFrameBarControls();

    // Sets the hooks on the command bars; before the toolbars load.
    void install();
    // The zoom slider of the view toolbar, or null (none made, or gone with its bar's reset).
    CCJSlider* getZoomSlider() const;

    // The kit asks for a control: true for the ids the frame makes itself.
    bool onCreateControl(CXTPCreateControl& request);
    // The kit made a control: captions, styles, widths and flags.
    void onControlCreated(CXTPControl* control);
    // A bar is reset: all its controls go (the kit loads it again).
    bool onBarReset(CXTPCommandBar* bar);

    // The customize dialog: the toolbars, the options page and one command
    // category per menu of the menu bar, then the new-menu category; modal.
    void showCustomizeDialog(QWidget* parent);

private:
    CString translate(const char* key) const;

    CXTPCommandBars* m_bars;            // not owned
    ITranslateInterface* m_translator;  // not owned
    QPointer<CCJSliderCtrl> m_zoomSlider; // the slider's window; null once its control is gone
};
