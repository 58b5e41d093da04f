// CXTWindowPos: a top-level window's placement kept in the program's registry
// profile (HKCU "Software\Velmora\Omnivell for Windows\<program>", section
// "Settings" by default, entry "WindowPos"): the geometry as Qt saves it
// (binary) and the show command (SW_SHOWNORMAL 1, SW_SHOWMAXIMIZED 3).
// The program name is the application's name. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

class QWidget;

class KV_EXPORT CXTWindowPos {
public:
    CXTWindowPos() = default;

    // Restores the saved placement; false (window unchanged) when none is saved
    // or it cannot be read. showCommand receives the saved show command.
    bool LoadWindowPos(QWidget* window, int* showCommand = nullptr, const CString& section = "Settings",
                       const CString& entry = "WindowPos");
    bool SaveWindowPos(QWidget* window, const CString& section = "Settings", const CString& entry = "WindowPos");

    // "Software\Velmora\Omnivell for Windows\<program>\<section>".
    static CString ProfileKey(const CString& section);
};
