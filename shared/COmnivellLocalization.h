// COmnivellLocalization: the translator over a translation table (Vocabra,
// made through the object loader) loaded from "Resources/Langs/<language>/
// Translations.vocabra" below the program folder. The table is apartment-bound:
// it answers on the thread that made it; any other thread gets a fresh table
// for its one lookup (COM must be initialised there), else the identifier.
//
// Choices made for this system:
// - The language from the registry is used only when it is a single plain
//   folder name (not empty, ".", "..", no "/", "\" or control characters);
//   anything else means "English", so a setting cannot lead the path elsewhere.
// - Paths are built as strings of any length (no fixed buffer).
// - The state (table, loaded flag, creating thread) is read and changed under
//   a lock, since other threads translate while the owner loads or unloads.
#pragma once

#include "CBaseTranslateInterface.h"

#include <framework/vocabra/IVocabra.h>

#include <mutex>
#include <thread>

// The user's language: the value "Language" under HKCU "Software\Velmora\Korvane"
// (string or expandable string, not expanded); "English" when it cannot be read,
// is empty, or is not a single plain folder name.
CString readLanguageSetting();
// True for a name that can stand as one folder component.
bool isPlainFolderName(const CString& name);

class COmnivellLocalization : public CBaseTranslateInterface {
public:
    COmnivellLocalization();
    ~COmnivellLocalization() override;
    COmnivellLocalization(const COmnivellLocalization&) = delete;
    COmnivellLocalization& operator=(const COmnivellLocalization&) = delete;

    CString translate(const CString& key) override;

    // Once per object, also when no table could be made: the table of
    // getTranslationFilePath (path is not used), made on this thread.
    virtual void load(const CString& path);
    virtual void unload();
    virtual bool isLoaded() const;

    // A new table loaded from getTranslationFilePath (one reference for the caller).
    static HRESULT createTranslationTable(IVocabra** out);
    // <program folder>/Resources/Langs/<language>/Translations.vocabra.
    static CString getTranslationFilePath();

private:
    mutable std::mutex m_lock;          // guards the three fields below
    CComPtr<IVocabra> m_table;          // used on m_creator's thread only
    bool m_isLoaded = false;
    std::thread::id m_creator;
};
