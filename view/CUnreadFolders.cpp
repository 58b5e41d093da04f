// CUnreadFolders: the unreadable folders of an analysis and their texts.
#include "CUnreadFolders.h"

#include <KorvaneTranslationKey.h>
#include <ITranslateInterface.h>
#include <Win32Error.h>

namespace {

// Gives both spellings of a folder the same map key: "C:/data" becomes "C:/data/", which itself
// stays unchanged. An empty path stays empty and does not turn into the root "/".
CString withSlash(const CString& folder)
{
    if (folder.IsEmpty() || folder.str().back() == '/')
        return folder;
    return folder + "/";
}

// The key's text; the fallback when no table holds it (the key came back unchanged).
CString textOf(ITranslateInterface& translator, const char* id, const char* english)
{
    const CString key = korvaneKey(id);
    const CString text = translator.translate(key);
    // Both the built key and the bare id count as untranslated, so neither is shown to the user.
    return text == key || text == CString(id) ? CString(english) : text;
}

// A text without the placeholder comes back unchanged and shows no reason.
CString withReason(CString text, const CString& reason)
{
    text.Replace("%1", reason.GetString());
    return text;
}

} // namespace

CUnreadFolders::CUnreadFolders(const CAnalyzeManager& analysis)
{
    for (const CAnalyzeManager::CUnreadFolder& folder : analysis._getUnreadFolders())
        if (!CAnalyzeManager::s_isVanishedError(folder.m_error))
            m_errors.emplace(withSlash(folder.m_path), folder.m_error);
}

std::uint32_t CUnreadFolders::errorOf(const CString& folder) const
{
    const auto found = m_errors.find(withSlash(folder));
    return found == m_errors.end() ? 0 : found->second;
}

CString CUnreadFolders::reasonText(ITranslateInterface& translator, std::uint32_t error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return textOf(translator, "ID_UNREAD_REASON_ACCESS_DENIED", "you have no permission to open it");
    case ERROR_FILENAME_EXCED_RANGE:
        return textOf(translator, "ID_UNREAD_REASON_NAME_TOO_LONG", "its path is too long");
    default:
        // The system's message goes through a translatable pattern as well, so a language can put
        // words around it.
        return withReason(textOf(translator, "ID_UNREAD_REASON_OTHER", "%1"), CString(win32ErrorMessage(error)));
    }
}

// Built in two steps: the reason is translated first and then put into the sentence. In English,
// access denied gives "This folder could not be read: you have no permission to open it."
CString CUnreadFolders::tooltipText(ITranslateInterface& translator, std::uint32_t error)
{
    return withReason(textOf(translator, "ID_UNREAD_FOLDER_TOOLTIP", "This folder could not be read: %1."),
                      reasonText(translator, error));
}

CString CUnreadFolders::noticeText(ITranslateInterface& translator, std::uint32_t error)
{
    return withReason(textOf(translator, "ID_UNREAD_FOLDER_OPENED",
                             "This folder could not be read: %1. What it holds is not counted."),
                      reasonText(translator, error));
}
