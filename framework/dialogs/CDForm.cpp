// CDForm: loading an embedded definition into the form's child window.
#include "CDForm.h"

#include "CDFormDialog.h"
#include "CDMFCEngine.h"

#include <HandleTable.h>
#include <PathRules.h>
#include <TextConv.h>
#include <com/Enumerators.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <memory>

using namespace PathRules;

CDForm::CDForm() = default;

// The child may already be gone with its Qt parent; the QPointer is then null and the delete does
// nothing.
CDForm::~CDForm() { delete m_child.data(); }

HRESULT CDForm::FinalConstruct()
{
    // The embedded definition gets this engine, separate from m_engine, the outer one. Load
    // refuses to work without it.
    return CDMFCEngine::_createInstance(nullptr, IID_IDEngine, reinterpret_cast<void**>(&m_formEngine.p));
}

void CDForm::FinalRelease()
{
    // With a child the clean-up goes through its tearDown; the engine is cleaned up directly only
    // when nothing was loaded.
    if (m_child)
        m_child->tearDown();
    else if (m_formEngine)
        m_formEngine->CleanUp();
    m_formEngine = nullptr;
}

CDFormDialog* CDForm::childDialog() const { return m_child; }

IDControl* CDForm::_innerControl() const { return m_child ? m_child->innerRoot() : nullptr; }

// Returns a counted pointer, so the inner form stays alive during the call made on it. It is null
// before Load and when the inner control does not offer IDForm.
CComPtr<IDForm> CDForm::_innerForm() const
{
    CComPtr<IDForm> form;
    if (IDControl* inner = _innerControl())
        inner->QueryInterface(IID_IDForm, reinterpret_cast<void**>(&form.p));
    return form;
}

HRESULT CDForm::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        m_descriptor = KvDescriptorNode(descriptor);
        if (m_descriptor)
            ReadDescriptor(m_descriptor);
        CComBSTR src;
        GetStringAttribute(m_descriptor, "AcceptButtonName", m_acceptButtonName, "", true);
        GetStringAttribute(m_descriptor, "CancelButtonName", m_cancelButtonName, "", true);
        GetStringAttribute(m_descriptor, "Src", src, "", true);
        // The element's own rootPath wins; the outer engine is asked only when the attribute is
        // absent. The string is emptied first because its raw address is passed on and would
        // otherwise be overwritten.
        if (!GetStringAttribute(m_descriptor, "rootPath", m_rootPath, "", true) && m_engine) {
            m_rootPath.Empty();
            m_engine->GetRootPath(&m_rootPath); // the outer engine's root path
        }
        // Must be set before the Load below, which answers S_FALSE without it. The parent window
        // is also looked up first, since Load creates the child inside it.
        m_created = true;
        if (parent) {
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            m_parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
            m_parent = parent;
        }
        if (src && src.Length() > 0) {
            const HRESULT hr = Load(src);
            // S_FALSE counts too: a Src that names no file ends Create before *result is set to
            // VARIANT_TRUE.
            if (hr != S_OK)
                return hr;
        }
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDForm::Load(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_created || !m_formEngine)
            return S_FALSE;
        // Hands the outer engine's named items to the form's engine before the definition is
        // initialized, so that they are registered by then. Each Load repeats this.
        if (m_engine) {
            CComPtr<IEnumString> names;
            if (m_engine->EnumNamedItems(&names) == S_OK && names) {
                LPOLESTR name = nullptr;
                while (names->Next(1, &name, nullptr) == S_OK) {
                    CComBSTR itemName(name);
                    // Next allocates the name for the caller; itemName has its own copy by now.
                    CoTaskMemFree(name);
                    CComPtr<IDispatch> item;
                    if (m_engine->GetNamedItem(itemName, &item) == S_OK && item)
                        m_formEngine->AddNamedItem(itemName, item);
                }
            }
        }
        std::string file = KvBstrToUtf8(path);
        for (char& c : file)
            if (c == '\\')
                c = '/';
        const std::string root = KvBstrToUtf8(m_rootPath);
        if (!root.empty()) {
            // Normalised before the test, so ".." parts are resolved first. With root "/app/ui",
            // "sub\a.xml" becomes "/app/ui/sub/a.xml" and passes, while "../a.xml" becomes
            // "/app/a.xml" and is refused.
            const std::optional<std::string> joined =
                lexicallyNormal(file.front() == '/' ? file : joinPath(root, file));
            if (!joined || !isSubPath(root, *joined)) {
                LogMessage("Paneron: the form source \"%s\" is outside \"%s\"", file.c_str(), root.c_str());
                return E_ACCESSDENIED;
            }
            file = *joined;
        }
        // Tested before the old child is deleted, so a wrong name leaves the definition shown so
        // far in place.
        if (!IsRegularFile(file))
            return S_FALSE;
        if (m_child) // a second Load replaces the embedded definition
            delete m_child.data();
        m_child = new CDFormDialog(m_parentWindow);
        // Engine, owner and path have to be set before initialize() runs.
        m_child->setEngine(m_formEngine);
        m_child->setOwnerForm(this);
        m_child->setPath(file);
        ApplyMessageFont(m_child);
        m_child->initialize();
        m_child->setVisible(m_visibleAttr);
        m_child->setEnabled(m_visibleAttr || m_enabledAttr);
        // The inner control exists only after initialize(); registering it makes it the form's
        // child for the outer layout.
        if (IDControl* inner = m_child->innerRoot())
            AddControl(inner);
        m_window = m_child.data();
        return S_OK;
    });
}

HRESULT CDForm::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_events.bind(*this, KvDescriptorNode(descriptor));
        return S_OK;
    });
}

HRESULT CDForm::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The handlers go first, so a form event raised while the child is torn down finds no
        // script to run.
        m_events.clear();
        if (m_child)
            m_child->tearDown();
        return CDFormStateImpl::CleanUp();
    });
}

// ---- layout: the size is the embedded window control's

HRESULT CDForm::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT {
        IDControl* inner = _innerControl();
        // Nothing loaded means nothing to lay out, which is not an error.
        if (!inner)
            return S_OK;
        if (bResize) {
            int width = 0, height = 0;
            inner->get_width(&width);
            inner->get_height(&height);
            // The child window takes the form's position but the inner control's size, as it is
            // before the inner Pack runs. Without bResize the window's geometry is left alone.
            m_child->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(width, 0), std::max(height, 0));
            return inner->Pack(bResize);
        }
        return inner->Pack(VARIANT_FALSE);
    });
}

HRESULT CDForm::get_width(int* out) noexcept
{
    if (IDControl* inner = _innerControl())
        return inner->get_width(out);
    return CDFormStateImpl::get_width(out);
}
HRESULT CDForm::put_width(int value) noexcept
{
    // Once a definition is loaded the value goes to the inner control alone; the base class's
    // stored width is not updated, unlike in SetSize.
    if (IDControl* inner = _innerControl())
        return inner->put_width(value);
    return CDFormStateImpl::put_width(value);
}
HRESULT CDForm::get_height(int* out) noexcept
{
    if (IDControl* inner = _innerControl())
        return inner->get_height(out);
    return CDFormStateImpl::get_height(out);
}
HRESULT CDForm::put_height(int value) noexcept
{
    if (IDControl* inner = _innerControl())
        return inner->put_height(value);
    return CDFormStateImpl::put_height(value);
}
HRESULT CDForm::SetRect(int left, int top, int right, int bottom) noexcept
{
    CDFormStateImpl::SetRect(left, top, right, bottom);
    // The base class takes the full rectangle, the inner control only its size: (10, 20, 110, 70)
    // gives it 100 by 50.
    if (IDControl* inner = _innerControl())
        return inner->SetSize(right - left, bottom - top);
    return S_OK;
}
HRESULT CDForm::SetSize(int width, int height) noexcept
{
    CDFormStateImpl::SetSize(width, height);
    if (IDControl* inner = _innerControl())
        return inner->SetSize(width, height);
    return S_OK;
}

// ---- IDForm

HRESULT CDForm::Close() noexcept
{
    if (m_child)
        m_child->postCloseMessage();
    return S_OK;
}
HRESULT CDForm::StartTimer(int msc) noexcept
{
    if (m_child)
        m_child->startWindowTimer(kScriptTimerId, msc);
    return S_OK;
}
HRESULT CDForm::StopTimer() noexcept
{
    if (m_child)
        m_child->killWindowTimer(kScriptTimerId);
    return S_OK;
}
HRESULT CDForm::Apply() noexcept
{
    const CComPtr<IDForm> inner = _innerForm();
    return inner ? inner->Apply() : S_OK;
}
HRESULT CDForm::Validate(VARIANT param, VARIANT_BOOL* bValidated) noexcept
{
    const CComPtr<IDForm> inner = _innerForm();
    // Without an inner form *bValidated is left untouched, so the caller's starting value stands.
    return inner ? inner->Validate(param, bValidated) : S_OK;
}
HRESULT CDForm::Reset() noexcept
{
    const CComPtr<IDForm> inner = _innerForm();
    return inner ? inner->Reset() : S_OK;
}
HRESULT CDForm::AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept
{
    // Reaches the form's own engine, not the outer one; it may be called before Load.
    return m_formEngine ? m_formEngine->AddNamedItem(itemName, itemDisp) : E_UNEXPECTED;
}
HRESULT CDForm::SetRootPath(BSTR rootPath) noexcept
{
    // Changes only the form engine's root; m_rootPath, against which Load resolves names, stays as
    // Create set it.
    if (m_formEngine)
        m_formEngine->SetRootPath(rootPath);
    return S_OK;
}

HRESULT CDForm::OnValidate(VARIANT param, VARIANT_BOOL* bValidated) noexcept
{
    // Runs this form's own handler, whereas Validate goes to the inner form.
    return KvFireAnswerEvent(*this, m_events.onValidate, {CComVariant(param)}, bValidated);
}
