/*
 * Turns keys into text through a COM string table whose file is picked by the user's registry
 * language. load makes one table and records the creating thread; translate uses that table on the
 * same thread and builds a short-lived one elsewhere, and both routes end in s_lookup. The table,
 * the loaded flag and the thread id are read and changed under m_lock, so a lookup sees them as
 * one state.
 */
#include "COmnivellLocalization.h"

#include <KnownFolders.h>
#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <framework/loader/IObjectLoader.h>

namespace {

constexpr const char* kDefaultLanguage = "English";

// A result other than S_OK counts as not found and gives back id. The string in text belongs to
// this function, so both exits free it; SysFreeString accepts null.
CString s_lookup(IVocabra* table, const CString& id)
{
    CComBSTR key;
    key.Attach(KvBstrFromUtf8(id.view()));
    BSTR text = nullptr;
    if (table->getString(key, &text) != S_OK) {
        SysFreeString(text);
        return id;
    }
    const CString result(KvBstrToUtf8(text));
    SysFreeString(text);
    return result;
}

} // namespace

bool isPlainFolderName(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    // UTF-8 bytes from 0x80 up are negative where char is signed: without the cast, 0xC3 would
    // compare as -61 and a name such as Français would be refused.
    for (const char c : name.view())
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

CString readLanguageSetting()
{
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_READ, key.out()) != 0)
        return kDefaultLanguage;
    // ask the size first: a value of any length is read whole
    DWORD type = 0, size = 0;
    std::string value;
    if (RegQueryValueExA(key.get(), "Language", nullptr, &type, nullptr, &size) == 0 &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        value.resize(size);
        if (RegQueryValueExA(key.get(), "Language", nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) != 0)
            value.clear();
        // For "German" stored with its terminator, size is 7 and the cut at the first null leaves
        // 6 characters. When the second query fails, value is empty while size may not be 0, so
        // the minimum keeps it empty.
        value.resize(std::min<std::size_t>(size, value.size()));
        if (const auto end = value.find('\0'); end != std::string::npos)
            value.resize(end);
    }
    const CString language(value);
    return isPlainFolderName(language) ? language : CString(kDefaultLanguage);
}

COmnivellLocalization::COmnivellLocalization() = default;

COmnivellLocalization::~COmnivellLocalization() = default;

CString COmnivellLocalization::getTranslationFilePath()
{
    std::string path = PathRules::joinPath(knownFolderPath(KnownFolder::Program), "Resources/Langs");
    path = PathRules::joinPath(path, readLanguageSetting().view());
    return CString(PathRules::joinPath(path, "Translations.vocabra"));
}

HRESULT COmnivellLocalization::createTranslationTable(IVocabra** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(u"Korvane.ObjectLoader", &clsid);
    if (FAILED(hr))
        return hr;
    CComPtr<IObjectLoader> loader;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IObjectLoader, reinterpret_cast<void**>(&loader));
    if (FAILED(hr))
        return hr;
    CComPtr<IDispatch> object;
    CComBSTR module(u"Vocabra"), name(u"Omnivell.Vocabra");
    loader->CreateObject(module, name, &object);
    CComQIPtr<IVocabra> table(object);
    if (!table)
        return E_NOINTERFACE;
    CComBSTR file;
    file.Attach(KvBstrFromUtf8(getTranslationFilePath().view()));
    table->load(file); // a missing or broken file leaves an empty table: identifiers answer
    return table->QueryInterface(IID_IVocabra, reinterpret_cast<void**>(out));
}

void COmnivellLocalization::load(const CString& /*path*/)
{
    std::lock_guard guard(m_lock);
    if (m_isLoaded)
        return;
    if (!m_table) {
        CComPtr<IVocabra> table;
        createTranslationTable(&table);
        m_table = table;
        m_creator = std::this_thread::get_id();
    }
    // Set even when m_table stayed null: translate then returns identifiers, and a new attempt
    // needs unload first.
    m_isLoaded = true;
}

void COmnivellLocalization::unload()
{
    // Declared outside the locked block, so the table is released after m_lock is free.
    CComPtr<IVocabra> table;
    {
        std::lock_guard guard(m_lock);
        table.Attach(m_table.Detach());
        m_isLoaded = false;
    }
}

bool COmnivellLocalization::isLoaded() const
{
    std::lock_guard guard(m_lock);
    return m_isLoaded;
}

CString COmnivellLocalization::translate(const CString& key)
{
    const CString id = getKeyId(key);
    {
        std::lock_guard guard(m_lock);
        if (!m_table)
            return id;
        // The lock is held through the lookup, so unload cannot release the table in the middle of
        // it.
        if (std::this_thread::get_id() == m_creator)
            return s_lookup(m_table, id);
    }
    // another thread: the table is not ours to touch; a fresh one for this lookup
    CComPtr<IVocabra> fresh;
    if (FAILED(createTranslationTable(&fresh)) || !fresh)
        return id;
    return s_lookup(fresh, id);
}
