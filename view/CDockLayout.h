// CDockLayout: the arrangement of a docking-pane manager's panes as layout
// text: the root element "Root" holds a "DockingPaneLayout" with one "Pane"
// element per pane (id, dock position, tab group, open, selected) and the
// frame's own state (QMainWindow::saveState) in Base64. Hand-written files may
// leave the state out: the pane elements alone arrange the panes. Parsed
// through platform/xml (no entities, no network). User-interface thread only.
#pragma once

#include <CString.h>

#include <QDockWidget>
#include <QMainWindow>

class CXTPDockingPaneManager;

#include <QByteArray>

#include <map>
#include <set>
#include <vector>

class CDockLayout {
public:
    // One pane element of layout text.
    struct CPaneRecord {
        int id = 0;
        Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
        int tabGroup = -1; // -1: a pane of its own
        bool isOpen = true;
        bool isSelected = false;
    };
    struct CParsed {
        std::vector<CPaneRecord> panes; // known ids only, in document order
        QByteArray state;               // the window state, empty when absent
    };

    // Reads layout text; false when it does not parse, its root is not "Root"
    // or none of its pane elements names one of the known ids.
    static bool parse(const CString& xml, const std::set<int>& knownIds, CParsed& out);

    // The current arrangement of the manager's panes as layout text (not indented).
    // The tab groups' dock windows are named groupPrefix + the lowest pane id in
    // them; windows nested in one another use prefixes of their own.
    static CString store(CXTPDockingPaneManager& manager, const char* groupPrefix = "PaneGroup");
    // Applies layout text; false, changing nothing, when it does not parse, its
    // root is not "Root" or it names none of the panes. restoredState: whether
    // the text's saved frame state gave the sizes (else balance them).
    static bool apply(CXTPDockingPaneManager& manager, const CString& xml, bool* restoredState = nullptr,
                      const char* groupPrefix = "PaneGroup");
    // The dock windows of the manager's open tab groups.
    static std::vector<QDockWidget*> containers(const CXTPDockingPaneManager& manager);
    // Gives the open docks of the window even shares of its size: the left and
    // right columns share the width, the top row, the middle (left and right)
    // and the bottom row share the height, docks stacked in one area share it.
    // For layout text without a saved window state, whose docks would else get
    // only what their contents ask (down to nothing). False when the window has
    // no size yet (nothing is changed then).
    static bool balance(QMainWindow& window, const std::vector<QDockWidget*>& docks);
    // The layout text of a file; false when it cannot be read or does not parse.
    static bool readFile(const CString& path, CString& xml);
    // Writes layout text atomically (temporary file, rename); false when the text
    // is not a layout or the file cannot be written (the previous file stays).
    static bool writeFile(const CString& path, const CString& xml);

    static constexpr const char* kRootName = "Root";
};
