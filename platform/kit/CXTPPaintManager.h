// CXTPPaintManager: the kit's colours and fonts for code that draws by the
// kit's look: colours by index (0-30 the system colours, from the palette;
// above them a few of the kit's own shades, our table: 31 the bars' face, 32
// and 52 borders, 33 and 36 the hot-checked and checked tiles of drawn lists,
// 45 their text), the regular and icon fonts, and the paint theme number
// (recorded; the look is the theme's palette). One per process, made on first
// use. User-interface thread.
#pragma once

#include <ColorHLS.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QColor>
#include <QFont>

class KV_EXPORT CXTPPaintManager {
public:
    // The process's paint manager (made with theme 0 when it does not exist).
    static CXTPPaintManager& instance();
    static bool Exists();
    // Drops it (program exit); the next use makes a new one.
    static void Release();

    void SetTheme(int theme) { m_theme = theme; }
    int GetCurrentTheme() const { return m_theme; }
    QFont GetRegularFont() const;
    QFont GetIconFont() const;
    QColor GetXtremeColor(UINT index) const;
    COLORREF GetXtremeColorRef(UINT index) const;

private:
    CXTPPaintManager() = default;
    int m_theme = 0;
};
