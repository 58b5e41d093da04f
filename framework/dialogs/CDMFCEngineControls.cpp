// CDMFCEngine: the control registry read from the descriptor files of the
// "Controls" folder and the control factory that turns a definition element,
// with everything below it, into live controls.
//
// Descriptor files are read in name order (sorted bytes), sub-folders after
// the files of their folder, so the first descriptor that names a type is the
// same on every machine; links are not followed and the walk stays within
// eight levels.
#include "CDMFCEngine.h"

#include "CDActiveX.h"
#include "CDForm.h"
#include "CDLayoutPanel.h"
#include "CDPanel.h"
#include "CDTabCtrl.h"
#include "CDialogElement.h"
#include "DialogScripts.h"

#include <DirIterator.h>
#include <TextConv.h>
#include <framework/loader/IObjectLoader.h>
#include <shared/OmnivellDiagnostics.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr int kMaxDescriptorDepth = 8;

bool s_hasXmlExtension(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return tail == ".xml";
}

std::u16string s_lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

void s_scan(const std::string& folder, int depth, std::vector<std::string>& files)
{
    std::vector<CDirEntry> entries;
    CDirReader::readAll(folder, entries);
    std::sort(entries.begin(), entries.end(), [](const CDirEntry& a, const CDirEntry& b) { return a.name < b.name; });
    for (const CDirEntry& entry : entries)
        if (!entry.isDirectory() && !entry.isReparsePoint() && s_hasXmlExtension(entry.name))
            files.push_back(folder + entry.name);
    if (depth >= kMaxDescriptorDepth)
        return;
    for (const CDirEntry& entry : entries)
        if (entry.isDirectory() && !entry.isReparsePoint() && entry.name != "." && entry.name != "..")
            s_scan(folder + entry.name + "/", depth + 1, files);
}

} // namespace

void CDMFCEngine::_scanControlFolder(const std::string& folder)
{
    std::vector<std::string> files;
    s_scan(folder, 0, files);
    for (const std::string& file : files)
        _loadControlDescriptor(file);
}

void CDMFCEngine::_loadControlDescriptor(const std::string& path)
{
    XmlDocument descriptor;
    if (!descriptor.load(CString(path)))
        return;
    const XmlNode root = descriptor.documentElement();
    if (!root || !root.hasAttribute("name"))
        return;
    CString enums;
    // a descriptor without enumerations adds no line: script error lines stay where the dialog has them
    if (EnumScriptOf(descriptor.asNode(), enums) &&
        std::string_view(enums.GetString()).find_first_not_of(" \t\r\n") != std::string_view::npos)
        m_enumScript = m_enumScript + enums + "\n";
    if (root.hasAttribute("type") && root.getAttribute("type").CompareNoCase("COM") != 0)
        return;
    if (!root.hasAttribute("progid"))
        return;
    RegistryEntry entry;
    entry.name = root.getAttribute("name").GetString();
    entry.progId = utf8ToUtf16(std::string(root.getAttribute("progid").GetString()));
    entry.container = root.hasAttribute("container") && root.getAttribute("container").CompareNoCase("true") == 0;
    m_registry.emplace(entry.name, std::move(entry)); // the first file that names it keeps it
}

CComPtr<IDispatch> CDMFCEngine::_createThroughLoader(const char16_t* module, const std::u16string& object)
{
    CComPtr<IDispatch> result;
    if (!m_objectLoader)
        return result;
    CComBSTR moduleName(module), objectName(object);
    if (FAILED(m_objectLoader->CreateObject(moduleName, objectName, &result)))
        result = nullptr;
    return result;
}

CComPtr<IDControl> CDMFCEngine::_makeControlObject(const std::u16string& type)
{
    CComPtr<IDControl> control;
    const std::u16string lower = s_lower(type);
    if (lower == u"window") {
        if (IDialogHost* host = _host())
            host->createWindowControl(&control);
        return control;
    }
    // the runtime's own containers are made directly
    if (lower == u"panelcontrol") {
        CDPanel::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p));
        return control;
    }
    if (lower == u"activex") {
        CDActiveX::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p));
        return control;
    }
    if (lower == u"panel") {
        CDLayoutPanel::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p));
        return control;
    }
    if (lower == u"form") {
        CDForm::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p));
        return control;
    }
    if (lower == u"tabcontrol") {
        CDTabCtrl::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(&control.p));
        return control;
    }
    const auto it = m_registry.find(utf16ToUtf8(type));
    if (it == m_registry.end()) {
        DebugLog("Paneron: <%s> is not a registered control name", utf16ToUtf8(type).c_str());
        return control;
    }
    for (const char16_t* module : {kFennickModule, kFennickSimpleModule}) {
        CComPtr<IDispatch> made = _createThroughLoader(module, it->second.progId);
        if (made && SUCCEEDED(made.QueryInterface(&control.p)) && control)
            break;
    }
    return control;
}

HRESULT CDMFCEngine::CreateControl(BSTR type, VARIANT param, IDControl* parent, IDControl** ctl) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!ctl)
            return E_POINTER;
        *ctl = nullptr;
        XmlNode element;
        if (param.vt == VT_DISPATCH && param.pdispVal) {
            CComPtr<IDialogElement> wrapped;
            if (SUCCEEDED(param.pdispVal->QueryInterface(IID_IDialogElement, reinterpret_cast<void**>(&wrapped.p))))
                wrapped->GetNode(&element);
        }
        return _createControl(std::u16string(KvBstrView(type)), element, parent, ctl);
    });
}

HRESULT CDMFCEngine::_createControl(const std::u16string& type, const XmlNode& element, IDControl* parent,
                                    IDControl** out)
{
    *out = nullptr;
    ControlEntry entry;
    entry.id = m_nextDispId++; // used up even when creation fails
    entry.element = element;
    CComPtr<IDControl> control = _makeControlObject(type);
    // a nested form finds its files below this dialog's root path
    if (element && m_rootPathSet && s_lower(type) == u"form")
        XmlNode(element).setAttribute("rootPath", CString(m_rootPath));
    if (!control)
        return S_FALSE;
    IDialogHost* host = _host();
    const int commandId = host ? host->nextCommandId() : 0;
    // a window control is registered before its Create whatever its parent (a form's), so it sees its window
    if ((!parent || s_lower(type) == u"window") && host)
        host->registerControl(control, commandId);
    control->SetEngine(static_cast<IDispatchEx*>(this));
    CComPtr<IDispatch> descriptor;
    if (element)
        CDialogElement::Make(element, &descriptor);
    VARIANT_BOOL created = VARIANT_FALSE;
    control->Create(descriptor, parent, commandId, &created);
    if (!created) {
        // what it made before it failed (a window, an item collection) goes with it
        control->CleanUp();
        return S_FALSE;
    }

    VARIANT_BOOL tabStop = VARIANT_FALSE;
    CComBSTR controlType;
    control->get_tabStop(&tabStop);
    control->get_type(&controlType);
    if (tabStop) {
        if (s_lower(std::u16string(KvBstrView(controlType))) != u"form")
            control->put_tabIndex(m_nextTabIndex);
        ++m_nextTabIndex;
    }
    control->get_name(&entry.name);
    if (host)
        host->registerControl(control, commandId);
    // a hosted ActiveX object's events reach the script through an item of its own
    if (s_lower(type) == u"activex") {
        CComPtr<IDActiveX> activeX;
        CComPtr<IDispatch> object;
        if (SUCCEEDED(control.QueryInterface(&activeX.p)) && activeX->get_Object(&object) == S_OK && object)
            _addNamedItem(std::u16string(KvBstrView(entry.name)) + utf8ToUtf16(kActiveXEventItemSuffix), object,
                          false);
    }

    if (element)
        for (const XmlNode& child : element.childElements()) {
            CComPtr<IDControl> made;
            if (_createControl(utf8ToUtf16(std::string(child.nodeName().GetString())), child, control, &made) ==
                    S_OK &&
                made) {
                LONG_PTR window = 0;
                made->get_element(&window);
                if (window)
                    control->AddControl(made);
            }
        }
    entry.control = control;
    m_controls.push_back(std::move(entry));
    *out = control.Detach();
    return S_OK;
}
