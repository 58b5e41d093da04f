// CXTPResourceImages: the kit's theme data (the Office 2007 image set), read
// from a Qt resource of the program (":/kit/themes/<name>", carried by the
// programs through kv_add_kit_themes) and applied to the application: Qt's
// Fusion style with the palette the file names. The loaded theme's name is
// kept. Process-wide; user-interface thread, after the QApplication exists.
#pragma once

#include <CString.h>
#include <KvExport.h>

class KV_EXPORT CXTPResourceImages {
public:
    static CXTPResourceImages& instance();

    // Loads and applies the theme file; false (nothing changed) when the
    // program carries no such resource or the file names no palette.
    bool SetHandle(const CString& iniName);
    // The file loaded last ("" before any), and its theme's own name.
    CString GetIniName() const { return m_iniName; }
    CString GetThemeName() const { return m_themeName; }

private:
    CXTPResourceImages() = default;
    CString m_iniName;
    CString m_themeName;
};
