// COptionsDialog: runs the scripted options dialog ("dialogs/Options.dialog"
// of the program folder) for the main frame and carries the language the
// user chose into the registry. The dialog's script edits "cfg.xml" itself
// through the configuration wrapper; this class hands it the parameter bag
// "kv_parameters" ("language", "baseDir", "cfgFilePath") and takes
// "language" back. It does not reload the configuration: the frame does.
// User-interface thread only; the dialog runs modally on it.
//
// Choices for this system:
// - The key "Software\Velmora\Korvane" is created when it is missing, so a
//   first choice of language is kept.
// - A language is a single folder name below "Resources/Langs" (no "/", no
//   "\", not "." or ".."); any other text from the bag is not stored.
#pragma once

#include <CString.h>

struct IVocabra;

class COptionsDialog {
public:
    // programFolder: the folder of the program, with or without a trailing "/";
    // cfgFile: the full path of "cfg.xml".
    COptionsDialog(CString programFolder, CString cfgFile);

    // Runs the dialog; true when the dialog runner could be made (whatever the
    // user did in it), false when nothing was shown.
    bool ShowOptionsDialog();

    // "Language" under "Software\Velmora\Korvane" of the current user (the
    // key is made when missing); false when the name is no single folder name
    // or the registry refuses it.
    static bool writeLanguageSetting(const CString& name);
    // The user's language ("English" when none is set) as the bag's "language".
    static void putLanguageParameter(IVocabra* bag);
    // The bag's "language", when it answers one, stored with writeLanguageSetting.
    static void takeLanguageParameter(IVocabra* bag);

    // The file names the dialog runtime is given, below the two folders.
    CString placementFile() const;
    CString dialogFolder() const;
    CString dialogFile() const;

private:
    CString m_programFolder; // without a trailing "/"
    CString m_cfgFile;
};
