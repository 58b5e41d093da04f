// Fuzz entry point of the simple controls' descriptor readers: the input is
// one element of a dialog definition; every simple control is created from it
// inside a parent window (without an engine), sized, given a text, packed and
// cleaned up.
#include <framework/controls-simple/CDButton.h>
#include <framework/controls-simple/CDCheckBox.h>
#include <framework/controls-simple/CDImage.h>
#include <framework/controls-simple/CDLabel.h>
#include <framework/controls-simple/CDLine.h>
#include <framework/controls-simple/CDListBox.h>
#include <framework/controls-simple/CDPictureBox.h>
#include <framework/controls-simple/CDProgressBar.h>
#include <framework/controls-simple/CDRadioButton.h>
#include <framework/controls-simple/CDTextBox.h>
#include <framework/controls-simple/CDToolTip.h>
#include <framework/controls-simple/CDTrackBar.h>
#include <framework/dialogs/CDPanel.h>
#include <framework/dialogs/CDialogElement.h>

#include <fuzz/FuzzSupport.h>

#include <QApplication>

#include <string>

namespace {

// QApplication keeps references to argc and argv, so they are static like the application itself.
// It is made on the first call and shared by all later inputs, as a process may have only one.
QApplication& s_application()
{
    static int argc = 1;
    static char name[] = "fuzz_simple_control_descriptors";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

using Maker = HRESULT (*)(IUnknown*, REFIID, void**);

} // namespace

// Input that is not XML, or yields no descriptor, ends the run early with 0. Otherwise the one
// descriptor goes to every control in turn, whatever its element name, so a Button element is also
// read by the list box.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    s_application();
    XmlDocument document;
    // The text passes through c_str(), so it ends at the first zero byte of the input.
    if (!document.loadXML(CString(std::string(reinterpret_cast<const char*>(data), size).c_str())))
        return 0;
    const XmlNode element = document.documentElement();
    if (!element)
        return 0;
    CComPtr<IDispatch> descriptor;
    if (FAILED(CDialogElement::Make(element, &descriptor)))
        return 0;
    CComPtr<IDControl> parent;
    CDPanel::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&parent.p));
    VARIANT_BOOL made = VARIANT_FALSE;
    // The parent takes id 100; the controls count up from 101.
    if (!parent || FAILED(parent->Create(nullptr, nullptr, 100, &made)))
        return 0;
    const Maker kMakers[] = {&CDButton::_createInstance,      &CDCheckBox::_createInstance,
                             &CDLabel::_createInstance,       &CDLine::_createInstance,
                             &CDProgressBar::_createInstance, &CDRadioButton::_createInstance,
                             &CDTrackBar::_createInstance,    &CDTextBox::_createInstance,
                             &CDToolTip::_createInstance,     &CDListBox::_createInstance,
                             &CDImage::_createInstance,       &CDPictureBox::_createInstance};
    int id = 101;
    for (Maker make : kMakers) {
        CComPtr<IDControl> control;
        // Making an instance doesn't depend on the input, so a failure here is reported as a crash
        // and not skipped.
        if (FAILED(make(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p))) || !control)
            std::abort();
        // The answer in made is not looked at: a control that refuses creation, as the tool tip
        // does, must also survive the calls that follow.
        control->Create(descriptor, parent, id++, &made);
        int width = 0, height = 0;
        control->get_width(&width);
        control->get_height(&height);
        // The ampersand and the line break take the text through both special cases of measuring.
        control->put_text(CComBSTR(u"A&nother text\nwith two lines"));
        control->Pack(VARIANT_TRUE);
        VARIANT_BOOL handled = VARIANT_FALSE;
        control->OnCommand(0, &handled);
        control->CleanUp();
    }
    // The parent goes last, after each control made inside it has been cleaned up.
    parent->CleanUp();
    return 0;
}
