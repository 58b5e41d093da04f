// Fuzz entry point of the rich controls' descriptor readers: the input is one
// element of a dialog definition; every rich control is created from it
// inside a parent window (without an engine), sized, given a text, packed,
// sent the commands it handles and cleaned up; every attribute value is read
// as a colour too.
#include <framework/controls/CDCaptionBar.h>
#include <framework/controls/CDColorPicker.h>
#include <framework/controls/CDComboBox.h>
#include <framework/controls/CDHotKey.h>
#include <framework/controls/CDListView.h>
#include <framework/controls/CDReportControl.h>
#include <framework/controls/CDTaskPanel.h>
#include <framework/controls/FennickControlSupport.h>
#include <framework/dialogs/CDPanel.h>
#include <framework/dialogs/CDialogElement.h>

#include <fuzz/FuzzSupport.h>

#include <QApplication>

#include <string>

namespace {

QApplication& s_application()
{
    static int argc = 1;
    static char name[] = "fuzz_rich_control_descriptors";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

using Maker = HRESULT (*)(IUnknown*, REFIID, void**);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    s_application();
    XmlDocument document;
    if (!document.loadXML(CString(std::string(reinterpret_cast<const char*>(data), size).c_str())))
        return 0;
    const XmlNode element = document.documentElement();
    if (!element)
        return 0;
    for (const auto& attribute : element.attributes())
        (void)KvFennick::parseColor(attribute.second.GetString());
    CComPtr<IDispatch> descriptor;
    if (FAILED(CDialogElement::Make(element, &descriptor)))
        return 0;
    CComPtr<IDControl> parent;
    CDPanel::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&parent.p));
    VARIANT_BOOL made = VARIANT_FALSE;
    if (!parent || FAILED(parent->Create(nullptr, nullptr, 100, &made)))
        return 0;
    const Maker kMakers[] = {
        &CDCaptionBar::_createInstance,
        &CDColorPicker::_createInstance,
        &CDComboBox::_createInstance,
        &CDHotKey::_createInstance,
        &CDListView::_createInstance,
        &CDReportControl::_createInstance,
        &CDTaskPanel::_createInstance,
    };
    int id = 101;
    for (Maker make : kMakers) {
        CComPtr<IDControl> control;
        if (FAILED(make(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p))) || !control)
            std::abort();
        control->Create(descriptor, parent, id++, &made);
        int width = 0, height = 0;
        control->get_width(&width);
        control->get_height(&height);
        control->put_text(CComBSTR(u"A&nother text\nwith two lines"));
        control->Pack(VARIANT_TRUE);
        for (UINT code : {0u, 1u, 5u, 7u, 8u, 0x300u, 10028u}) {
            VARIANT_BOOL handled = VARIANT_FALSE;
            control->OnCommand(code, &handled);
        }
        control->UpdateTheme();
        control->CleanUp();
    }
    parent->CleanUp();
    return 0;
}
