// COptionsDialog: the dialog runner made through the object loader, the
// parameter bag, the paths handed to the runner, and the language setting.
#include "COptionsDialog.h"

#include <COmnivellLocalization.h>
#include <PathRules.h>
#include <Registry.h>
#include <framework/dialogs/PaneronForms.h>
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>

#include <QtGlobal>

#include <utility>

namespace {

constexpr const char* kLanguageKey = "Software\\Velmora\\Korvane";
constexpr const char* kLanguageValue = "Language";

CString withoutTrailingSlash(CString folder)
{
    // The length test keeps the root: "/opt/korvane//" becomes "/opt/korvane", but "/" stays "/"
    // and never becomes empty.
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString joined(const CString& folder, const char* name)
{
    return CString(PathRules::joinPath(folder.view(), name));
}

void putText(IVocabra* bag, const char16_t* key, const CString& value)
{
    // The local string owns the text and frees it when the function returns, so it has to outlive
    // the putString call.
    CComBSTR text(value.str());
    bag->putString(CComBSTR(key), text);
}

} // namespace

COptionsDialog::COptionsDialog(CString programFolder, CString cfgFile)
    : m_programFolder(withoutTrailingSlash(std::move(programFolder))), m_cfgFile(std::move(cfgFile))
{
}

CString COptionsDialog::placementFile() const
{
    // The file sits beside the configuration file, not in the program folder: "/home/user/cfg.xml"
    // gives "/home/user/dialogData.xml".
    return joined(CString(PathRules::containingFolder(m_cfgFile.view())), "dialogData.xml");
}

CString COptionsDialog::dialogFolder() const
{
    return joined(m_programFolder, "dialogs");
}

CString COptionsDialog::dialogFile() const
{
    return joined(dialogFolder(), "Options.dialog");
}

bool COptionsDialog::writeLanguageSetting(const CString& name)
{
    // The name is checked before the registry is touched, so a refused name neither creates the
    // key nor changes the stored value.
    if (!isPlainFolderName(name))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kLanguageKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0)
        return false;
    // The size of a REG_SZ value counts the closing zero: "German" is written as 7 bytes.
    const LONG result = RegSetValueExA(key, kLanguageValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.GetString()),
                                       DWORD(name.GetLength() + 1));
    // The key is closed before the result is looked at, so a failed write does not leak the
    // handle.
    RegCloseKey(key);
    return result == 0;
}

void COptionsDialog::putLanguageParameter(IVocabra* bag)
{
    if (bag)
        putText(bag, u"language", readLanguageSetting());
}

void COptionsDialog::takeLanguageParameter(IVocabra* bag)
{
    if (!bag)
        return;
    CComBSTR value;
    // Anything but S_OK counts as no answer, S_FALSE included, and the stored language then stays
    // as it was.
    if (bag->getString(CComBSTR(u"language"), &value) != S_OK || !value)
        return;
    const CString language(value.utf8());
    if (!writeLanguageSetting(language))
        qWarning("options: the language \"%s\" was not stored", language.GetString());
}

bool COptionsDialog::ShowOptionsDialog()
{
    CLSID clsid{};
    CComPtr<IObjectLoader> loader;
    if (FAILED(CLSIDFromProgID(u"Korvane.ObjectLoader", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IObjectLoader, reinterpret_cast<void**>(&loader))) ||
        !loader)
        return false;
    CComPtr<IDispatch> runnerObject;
    CComPtr<IJAXDialog> runner;
    if (FAILED(loader->CreateObject(CComBSTR(u"Paneron\\Paneron"), CComBSTR(u"Paneron.JAXDialog"), &runnerObject)) ||
        !runnerObject || FAILED(runnerObject.QueryInterface(&runner.p)) || !runner)
        return false;
    // without a bag the dialog still runs, and no language comes back
    CComPtr<IDispatch> bagObject;
    CComPtr<IVocabra> bag;
    // The result of this query is not tested; a failure leaves the bag null, which the next test
    // catches.
    if (SUCCEEDED(loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), &bagObject)) && bagObject)
        bagObject.QueryInterface(&bag.p);
    if (bag) {
        putLanguageParameter(bag);
        putText(bag, u"baseDir", m_programFolder);
        putText(bag, u"cfgFilePath", m_cfgFile);
        // The bag is filled before it is handed over, and handed over before ShowDialog, so the
        // script finds its parameters from the start. The runner is given the IDispatch pointer,
        // while this class writes through IVocabra on the same object.
        runner->AddNamedItem(CComBSTR(u"kv_parameters"), bagObject);
    }
    runner->SetPathToConfig(CComBSTR(placementFile().str()));
    runner->SetPath(CComBSTR(dialogFolder().str()));
    tagEDialogResult result = ResUnknown;
    // The result is not examined: whichever way the dialog was closed, the language is read back
    // from the bag.
    runner->ShowDialog(CComBSTR(dialogFile().str()), VARIANT_TRUE, &result); // returns when the dialog has closed
    // A null bag is allowed here; the call then does nothing.
    takeLanguageParameter(bag);
    return true;
}
