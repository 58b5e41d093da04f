// COmnivellAbout: property storage, the data the box reads from the registry
// and the program folder, and the modal showing.
//
// Choices for this system: the program folder is the folder of the running
// program; a language name is used as a folder name only when it is one plain
// component (no "/", no ".."), else "English".
#include "COmnivellAbout.h"

#include "CAboutDialog.h"

#include <HandleTable.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>

#include <QApplication>
#include <QPointer>

namespace {

std::string registryText(HKEY root, const char* subKey, const char* name)
{
    CRegistryKey key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return {};
    char buffer[256] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(buffer, ::strnlen(buffer, size));
}

QString toText(const CComBSTR& text)
{
    const std::u16string_view view = KvBstrView(text.m_str);
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

} // namespace

std::string COmnivellAbout::s_productVersion() { return registryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane", "Version"); }

std::string COmnivellAbout::s_language()
{
    const std::string language = registryText(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", "Language");
    if (language.empty() || language == "." || language == ".." || language.find('/') != std::string::npos)
        return "English";
    return language;
}

HRESULT COmnivellAbout::_copy(BSTR from, CComBSTR& to)
{
    if (!from) {
        to.Empty();
        return S_OK;
    }
    CComBSTR copy(KvBstrView(from));
    if (!copy)
        return E_OUTOFMEMORY;
    to = std::move(copy);
    return S_OK;
}

HRESULT COmnivellAbout::put_parentHandle(ULONG window) noexcept
{
    m_parent = window;
    return S_OK;
}

HRESULT COmnivellAbout::put_extensionName(BSTR name) noexcept { return KvComCall([&] { return _copy(name, m_name); }); }
HRESULT COmnivellAbout::put_extensionTitle(BSTR title) noexcept
{
    return KvComCall([&] { return _copy(title, m_title); });
}
HRESULT COmnivellAbout::put_iconPath(BSTR path) noexcept { return KvComCall([&] { return _copy(path, m_iconPath); }); }

HRESULT COmnivellAbout::show() noexcept
{
    try {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return S_OK; // no user interface in this process: nothing to show
        AboutBoxData data;
        data.programFolder = knownFolderPath(KnownFolder::Program);
        data.parent = CHandleTable::instance().window(m_parent);
        data.iconFile = PathRules::joinPath(data.programFolder, utf16ToUtf8(KvBstrView(m_iconPath.m_str)));
        data.title = toText(m_title);
        data.version = QString::fromStdString(s_productVersion());
        data.language = QString::fromStdString(s_language());
        QPointer<CAboutDialog> dialog = new CAboutDialog(data, QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->exec();
        delete dialog.data(); // the owner window may already have taken it with it
    } catch (...) {
        // the box is a courtesy: whatever fails in it, show answers as it always does
    }
    return S_OK;
}
