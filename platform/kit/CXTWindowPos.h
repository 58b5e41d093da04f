// CXTWindowPos: a top-level window's placement kept in the registry below HKCU.
//
// Two ways of keeping it:
// - In the program's registry profile ("Software\Velmora\Omnivell for
//   Windows\<program>", section "Settings" by default, entry "WindowPos"): the
//   geometry as Qt saves it (binary) and the show command (SW_SHOWNORMAL 1,
//   SW_SHOWMAXIMIZED 3) under the entry's name + "ShowCmd". The program name
//   is the application's name. LoadWindowPos and SaveWindowPos.
// - Under a key and value names its user chooses (the constructor with
//   names): the geometry as Qt saves it (REG_BINARY) and the scale factor it
//   was saved at (REG_DWORD, percent). SavePlacement, RestorePlacement and
//   PlaceWindow, which also keeps the window whole on a screen and opens it at
//   the first-start placement when the stored one is of no use.
// User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <QList>
#include <QRect>

#include <optional>

class QWidget;

class KV_EXPORT CXTWindowPos {
public:
    CXTWindowPos() = default;
    // The placement under HKCU\key: the geometry in the value named entry, the
    // scale factor in the value named scaleEntry.
    CXTWindowPos(CString key, CString entry, CString scaleEntry);

    // Restores the saved placement; false (window unchanged) when none is saved
    // or it cannot be read. showCommand receives the saved show command.
    bool LoadWindowPos(QWidget* window, int* showCommand = nullptr, const CString& section = "Settings",
                       const CString& entry = "WindowPos");
    bool SaveWindowPos(QWidget* window, const CString& section = "Settings", const CString& entry = "WindowPos");

    // "Software\Velmora\Omnivell for Windows\<program>\<section>".
    static CString ProfileKey(const CString& section);

    // Stores the window's geometry and its scale factor under the chosen key;
    // false when the key or a value cannot be written.
    bool SavePlacement(QWidget* window) const;
    // Restores the stored geometry into the window; *scalePercent receives the
    // scale it was saved at (0: not known, as for a placement stored before
    // the scale was kept). False (window unchanged) when none can be read.
    bool RestorePlacement(QWidget* window, int* scalePercent) const;
    // Puts the window at its stored placement, moved wholly onto a screen,
    // else at the first-start placement (see ChoosePlacement). screens: the
    // screens' available areas, the first the one a new window opens on;
    // scalePercent: the scale factor now. Does not show the window.
    void PlaceWindow(QWidget* window, const QList<QRect>& screens, int scalePercent) const;

    // The first-start placement on a screen's available area: half its width
    // and height, centred, so that frame and title bar are on it.
    static QRect FirstStartPlacement(const QRect& available);
    // Where the window goes (frame position, client size): the stored
    // placement moved wholly onto the screen it meets most; the first-start
    // placement when none is stored, it meets no screen, or the scale factor
    // changed and it is smaller than the first-start size.
    static QRect ChoosePlacement(const std::optional<QRect>& stored, bool scaleChanged, const QList<QRect>& screens);

private:
    CString m_key;
    CString m_entry;
    CString m_scaleEntry;
};
