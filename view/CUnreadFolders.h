// CUnreadFolders: the folders of the shown analysis that could not be read
// (CAnalyzeManager::_getUnreadFolders; folders that vanished while the walk
// went on are left out: they are gone, not unreadable) and the translated
// texts that say so: a folder row's tooltip, the notice of an opened folder
// and the folder summary's count. Read while the caller holds the analysis
// (the view's refresh). User-interface thread.
#pragma once

#include <CAnalyzeManager.h>
#include <CString.h>

#include <cstdint>
#include <map>

class ITranslateInterface;

class CUnreadFolders {
public:
    explicit CUnreadFolders(const CAnalyzeManager& analysis);

    // The Win32 code of why the folder (with or without its "/") was not read; 0 when it was.
    std::uint32_t errorOf(const CString& folder) const;
    std::size_t count() const { return m_errors.size(); }

    // "could not be read: <reason>" for a folder row.
    static CString tooltipText(ITranslateInterface& translator, std::uint32_t error);
    // What an opened folder that could not be read shows instead of its lists.
    static CString noticeText(ITranslateInterface& translator, std::uint32_t error);
    // The reason in the user's words: permission, a path too long, or the system's text.
    static CString reasonText(ITranslateInterface& translator, std::uint32_t error);

private:
    std::map<CString, std::uint32_t> m_errors; // folder with "/" -> Win32 code
};
