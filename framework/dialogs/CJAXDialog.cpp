// CJAXDialog: choosing the definition, single instance, and the modal and
// modeless runs of a dialog window.
#include "CJAXDialog.h"

#include "CEngineDialog.h"

#include <HandleTable.h>
#include <PathRules.h>
#include <TextConv.h>
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>
#include <xml/XmlDocument.h>

#include <sys/stat.h>

using namespace PathRules;

namespace {

// Answers false for an empty or missing path and then leaves *folder as it was, so callers read
// the flag only after a true answer. stat follows symbolic links: a link to a folder counts as a
// folder.
bool s_stat(const std::string& path, bool* folder)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    *folder = S_ISDIR(st.st_mode);
    return true;
}

// Works on its own copy, so the caller's string keeps its backslashes: "ui\main.xml" comes back as
// "ui/main.xml".
std::string s_slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The first of the names that the element has, as a string.
CString s_firstAttribute(const XmlNode& element, std::initializer_list<const char*> names, bool* found = nullptr)
{
    // The order of the names decides, and presence alone wins: with Resizable="" and
    // resizable="true" the result is the empty string.
    for (const char* name : names)
        if (element.hasAttribute(name)) {
            if (found)
                *found = true;
            return element.getAttribute(name);
        }
    if (found)
        *found = false;
    return CString();
}

} // namespace

CJAXDialog::CJAXDialog() = default;
// Defined here, where CEngineDialog is a complete type, because destroying m_window deletes the
// window.
CJAXDialog::~CJAXDialog() = default;

HRESULT CJAXDialog::FinalConstruct()
{
    // The engine arrives with its reference already counted, so it goes straight into the raw
    // pointer. A failure here is the object's own construction result.
    return CDMFCEngine::_createInstance(nullptr, IID_IDEngine, reinterpret_cast<void**>(&m_engine.p));
}

void CJAXDialog::FinalRelease()
{
    // Once _show has handed the engine to a window, m_shown stays true and this clean-up is
    // skipped, even if that window is already gone.
    if (m_engine && !m_shown)
        m_engine->CleanUp(); // no window ever took it
    m_engine = nullptr;
    m_window.reset(); // a modeless window still recorded goes with the runner
}

HRESULT CJAXDialog::AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept
{
    return m_engine ? m_engine->AddNamedItem(itemName, itemDisp) : E_UNEXPECTED;
}

HRESULT CJAXDialog::SetPath(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_path = path;
        if (!m_engine)
            return S_OK;
        std::string root = s_slashes(KvBstrToUtf8(path));
        bool folder = false;
        // A folder becomes the engine's root as it is; any other non-empty path, even one that
        // does not exist, is cut back to its folder. m_path itself keeps the full value for the
        // later show calls.
        if (!root.empty() && !(s_stat(root, &folder) && folder))
            root = folderOfPath(root);
        CComBSTR rootPath(utf8ToUtf16(root));
        m_engine->SetRootPath(rootPath);
        return S_OK;
    });
}

HRESULT CJAXDialog::get_result(tagEDialogResult* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_result;
    return S_OK;
}

HRESULT CJAXDialog::SetVocabra(IDispatch* strDisp) noexcept
{
    return m_engine ? m_engine->put_vocabra(strDisp) : E_UNEXPECTED;
}

HRESULT CJAXDialog::SetPathToConfig(BSTR path) noexcept
{
    // Read when a window is built, so a change reaches only dialogs shown afterwards.
    m_placementFile = path;
    return S_OK;
}

HRESULT CJAXDialog::put_manager(IDispatch* manager) noexcept
{
    return m_engine ? m_engine->put_manager(manager) : E_UNEXPECTED;
}

HRESULT CJAXDialog::get_localization(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Without an engine the call succeeds with a null string, which COM callers read as empty.
    if (!m_engine)
        return S_OK;
    *out = CComBSTR(static_cast<CDMFCEngine*>(m_engine.p)->language()).Detach();
    // Detach passes ownership to the caller; a null at this point means the string could not be
    // allocated.
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CJAXDialog::put_localization(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_engine)
            static_cast<CDMFCEngine*>(m_engine.p)->setLanguage(std::u16string(KvBstrView(value)));
        return S_OK;
    });
}

HRESULT CJAXDialog::get_windowHandle(LONG_PTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_window && !m_window->destroyed() ? LONG_PTR(m_window->windowHandle()) : 0;
    return S_OK;
}

HRESULT CJAXDialog::put_parentHandle(LONG_PTR value) noexcept
{
    // Only stored here: _show looks the window up for a modal run, and a modeless one ignores it.
    m_parentHandle = value;
    return S_OK;
}

HRESULT CJAXDialog::Activate() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_window && !m_window->destroyed())
            m_window->activate();
        return S_OK;
    });
}

HRESULT CJAXDialog::Close() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_window || m_window->destroyed())
            return S_OK;
        // A modal run is ended directly with code 1 (IDOK), while a modeless window is posted a
        // close message.
        if (m_window->isModalDialog().value_or(false))
            m_window->endModal(1);
        else
            m_window->postCloseMessage();
        return S_OK;
    });
}

HRESULT CJAXDialog::ShowDialog(BSTR path, VARIANT_BOOL modal, tagEDialogResult* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (result)
            *result = ResUnknown;
        // The argument is either a definition's path or the definition's own XML. It counts as a
        // path only if it names an existing file; everything else, a folder's name included, goes
        // on as text.
        const std::string file = s_slashes(KvBstrToUtf8(path));
        bool folder = false;
        if (s_stat(file, &folder) && !folder)
            return _show(file, std::u16string(), modal != VARIANT_FALSE, result, true);
        std::string dialogPath = s_slashes(KvBstrToUtf8(m_path));
        // Text needs m_path as its base, so a base that does not exist gives S_FALSE before
        // anything is parsed. With an empty argument the text is empty too, and _show then loads
        // the file that m_path names.
        if (!s_stat(dialogPath, &folder)) {
            m_result = ResUnknown;
            return S_FALSE;
        }
        if (folder)
            addTrailingSeparator(dialogPath);
        return _show(dialogPath, std::u16string(KvBstrView(path)), modal != VARIANT_FALSE, result, true);
    });
}

HRESULT CJAXDialog::Show(VARIANT_BOOL modal) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::string file = s_slashes(KvBstrToUtf8(m_path));
        bool folder = false;
        // Unlike ShowDialog, this needs m_path to be a file: a folder holds no definition to load.
        if (!s_stat(file, &folder) || folder) {
            m_result = ResUnknown;
            return S_FALSE;
        }
        return _show(file, std::u16string(), modal != VARIANT_FALSE, nullptr, false);
    });
}

// Works out the caption the dialog would carry, so that _show can look for an open window before
// building one. Each failure on the way to the translation falls back to the untranslated Text
// attribute.
QString CJAXDialog::_title(const XmlNode& form, const XmlDocument& dom, bool viaLoader)
{
    bool found = false;
    const CString text = s_firstAttribute(form, {"Text", "text"}, &found);
    QString title = toQString(text.GetString());
    const XmlNode table = dom.selectSingleNode("dialog/vocabra");
    if (!table || !m_engine)
        return title;
    const CString src = s_firstAttribute(table, {"src", "Src"});
    if (src.IsEmpty())
        return title;
    std::string folder = s_slashes(KvBstrToUtf8(m_path));
    bool isFolder = false;
    if (!(s_stat(folder, &isFolder) && isFolder) || !viaLoader)
        folder = folderOfPath(folder);
    const std::string langs =
        joinPath(joinPath(folder, "Resources/Langs"), utf16ToUtf8(static_cast<CDMFCEngine*>(m_engine.p)->language()));
    // Normalising first lets the check see where ".." really leads. With folder /app and language
    // en, "../de/a.xml" gives /app/Resources/Langs/de/a.xml and is accepted, while
    // "../../../../a.xml" gives /a.xml and is refused.
    const std::optional<std::string> file = lexicallyNormal(joinPath(langs, s_slashes(src.GetString())));
    if (!file || !isSubPath(folder, *file))
        return title;
    CComPtr<IDispatch> loaderDispatch;
    CComPtr<IObjectLoader> loader;
    CComPtr<IDispatch> made;
    CComPtr<IVocabra> vocabra;
    if (m_engine->get_objectLoader(&loaderDispatch) != S_OK || !loaderDispatch ||
        FAILED(loaderDispatch->QueryInterface(IID_IObjectLoader, reinterpret_cast<void**>(&loader.p))) ||
        FAILED(loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), &made)) || !made ||
        FAILED(made->QueryInterface(IID_IVocabra, reinterpret_cast<void**>(&vocabra.p))) ||
        vocabra->load(CComBSTR(utf8ToUtf16(*file))) != S_OK)
        return title;
    CComBSTR translated;
    // The raw Text value is the lookup key in the table.
    if (vocabra->getString(CComBSTR(utf8ToUtf16(std::string(text.GetString()))), &translated) == S_OK && translated)
        title = QString::fromStdU16String(std::u16string(KvBstrView(translated)));
    return title;
}

HRESULT CJAXDialog::_show(const std::string& file, const std::u16string& text, bool modal,
                          tagEDialogResult* result, bool viaLoader)
{
    XmlDocument dom;
    // Non-empty text wins over the file; the file argument then serves only as the window's path.
    const bool loaded = text.empty() ? bool(dom.load(CString(file.c_str())))
                                     : bool(dom.loadXML(CString(utf16ToUtf8(text).c_str())));
    const XmlNode form = loaded ? dom.selectSingleNode("dialog/Form") : XmlNode();
    if (!form) {
        m_result = ResUnknown;
        return S_FALSE;
    }
    // Only "true" in any letter case counts; "1", "yes" or a missing attribute gives a fixed
    // dialog.
    const bool resizable =
        s_firstAttribute(form, {"Resizable", "resizable"}).CompareNoCase("true") == 0;
    const bool singleInstance =
        s_firstAttribute(form, {"SingleInstance", "singleInstance", "Singleinstance", "singleinstance"})
            .CompareNoCase("true") == 0;
    // Windows are matched by caption, so a form without a Text attribute is never treated as
    // single instance. The search covers this process only, and a match is brought forward without
    // creating a window.
    if (singleInstance && (form.hasAttribute("Text") || form.hasAttribute("text"))) {
        if (CEngineDialog* open = CEngineDialog::findByTitle(_title(form, dom, viaLoader))) {
            open->activate();
            return S_OK;
        }
    }
    if (!m_engine)
        return E_UNEXPECTED;
    auto window = std::make_unique<CEngineDialog>(resizable);
    window->setEngine(m_engine);
    window->setPath(file);
    if (!text.empty())
        window->setDialogText(text);
    window->setPlacementFile(KvBstrToUtf8(m_placementFile));
    // Set before the run, since from here on the window holds the engine and FinalRelease must not
    // clean it up.
    m_shown = true;
    if (modal) {
        window->setParentWindow(CHandleTable::instance().window(std::uint32_t(m_parentHandle)));
        window->setModalFlag(true);
        // Stored before the run so that Close, Activate and get_windowHandle, called from a script
        // while runModal blocks, find the window.
        m_window = std::move(window);
        m_window->runModal();
        // The result has to be read before the reset below deletes the window.
        m_result = tagEDialogResult(m_window->dialogResult());
        if (result)
            *result = m_result;
        m_window.reset();
        return S_OK;
    }
    window->setModalFlag(false);
    // The window's reference keeps this object alive after the caller lets go of it, until the
    // window is destroyed. The call returns while the dialog is still open, so ShowDialog's result
    // stays ResUnknown and m_result is not touched.
    window->setRunner(static_cast<IJAXDialog*>(this));
    m_window = std::move(window);
    m_window->createModeless();
    return S_OK;
}
