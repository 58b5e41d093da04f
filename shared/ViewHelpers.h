// Small services of the view control and the main program: the folder of a
// module, shell type names of files and display names of drives, starting a
// program, colour luminance shortcuts, one text drawing routine, and two small
// value types (a 64-bit identifier box, a point of doubles).
//
// Choices made for this system:
// - Type names come from the shell layer (SHGetFileInfoA: MIME descriptions).
// - A drive is named by its root path ("/", "/home/"); its display name comes
//   from the drive list's records (root -> name), never from a parsed name.
// - RunProgram takes its parameters as an argument vector and starts the
//   program with posix_spawnp (Spawn.h), never through a shell, so a mount path
//   with blanks, quotes or "$" arrives as one argument; the show command has
//   no meaning here. The child is reaped in the background.
// - GDI+ needs no start-up here (QPainter draws): CGdiplusInit holds nothing.
// User-interface thread for the shell and drawing calls; the rest any thread.
#pragma once

#include <CString.h>
#include <ColorHLS.h>
#include <KvExport.h>
#include <WinGeometry.h>

#include <cstdint>
#include <vector>

class QFont;
class QPainter;

// The folder of the module holding `addressInModule`, with its trailing "/"; empty when unknown.
CString GetModuleFolder(const void* addressInModule);

// The shell's type name of the path ("PNG image", "Folder"); empty when it has
// none. ok, when given, tells whether the shell call succeeded.
CString getShellTypeName(const CString& path, bool* ok = nullptr);
// The path exists, is a folder and is a reparse point (a link to a folder or a mount root).
bool isReparseFolder(const CString& path);
// The display name the drive list keeps for the drive with this root; empty when it lists none.
CString getDriveDisplayName(const CString& root);

// Starts the program (looked up in PATH when it has no "/") with the arguments,
// in the program's folder (the caller's when the path has none). True when it started.
bool RunProgram(const CString& program, const std::vector<CString>& arguments, int showCommand = 5);

// The colour with its HLS luminance set to luminance (clamped to 0..1), or moved by delta.
COLORREF setColorLuminance(COLORREF color, double luminance);
COLORREF addColorLuminance(COLORREF color, double delta);

// Draws the text in the rectangle on one line, cut with an ellipsis in the
// middle as paths are, antialiased, in the colour (full opacity) and the font
// (the painter's own when null).
void drawTextGdiplus(QPainter& painter, const CRect& rect, const QFont* font, const CString& text, COLORREF color);

class CGdiplusInit {
public:
    CGdiplusInit() = default;
    CGdiplusInit(const CGdiplusInit&) = delete;
    CGdiplusInit& operator=(const CGdiplusInit&) = delete;
    virtual ~CGdiplusInit() = default;
};

class IEnumerable {
public:
    virtual ~IEnumerable() = default;
    virtual std::uint64_t getValue() const = 0;
};

// A stored 64-bit identifier (report column keys, pane ids).
class CEnumerableExt : public IEnumerable {
public:
    explicit CEnumerableExt(std::uint64_t value = 0) : m_value(value) {}
    CEnumerableExt(std::uint32_t low, std::uint32_t high) : m_value((std::uint64_t(high) << 32) | low) {}
    std::uint64_t getValue() const override { return m_value; }
    void setValue(std::uint64_t value) { m_value = value; }

private:
    std::uint64_t m_value;
};

struct CDoublePoint {
    double x = 0.0;
    double y = 0.0;

    CDoublePoint() = default;
    CDoublePoint(double px, double py) : x(px), y(py) {}
    void zero() { x = y = 0.0; }
    void set(double px, double py) { x = px, y = py; }
    friend CDoublePoint operator+(const CDoublePoint& a, const CDoublePoint& b) { return {a.x + b.x, a.y + b.y}; }
    friend CDoublePoint operator-(const CDoublePoint& a, const CDoublePoint& b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(const CDoublePoint&, const CDoublePoint&) = default;
};
