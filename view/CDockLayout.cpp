/*
 * Saves and restores the arrangement of docking panes as XML text, and evens out dock sizes where
 * no saved sizes exist. Storing walks the panes by id and appends the main window's own state;
 * applying parses the text completely, rearranges the panes, then lets the saved state set the
 * exact geometry. Both directions name the tab groups' dock windows by the same rule beforehand,
 * since Qt matches saved state to docks by object name. The file functions only move such text to
 * and from disk.
 */
#include "CDockLayout.h"

#include <TextConv.h>
#include <kit/CXTPDockingPaneManager.h>
#include <xml/XmlDocument.h>

#include <algorithm>

#include <QByteArray>

#include <set>
#include <vector>

namespace {

using CPaneRecord = CDockLayout::CPaneRecord;

// Areas other than the three named are written as "left", which is also what areaOf makes of text
// it does not know.
const char* areaName(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::RightDockWidgetArea: return "right";
    case Qt::TopDockWidgetArea: return "top";
    case Qt::BottomDockWidgetArea: return "bottom";
    default: return "left";
    }
}

Qt::DockWidgetArea areaOf(const CString& name)
{
    if (name == "right")
        return Qt::RightDockWidgetArea;
    if (name == "top")
        return Qt::TopDockWidgetArea;
    if (name == "bottom")
        return Qt::BottomDockWidgetArea;
    return Qt::LeftDockWidgetArea;
}

// The layout element of parsed layout text, null when the text is no layout.
XmlNode layoutElement(XmlDocument& document, const CString& xml)
{
    if (xml.IsEmpty() || !document.loadXML(xml))
        return {};
    const XmlNode root = document.documentElement();
    if (!root || root.nodeName() != CDockLayout::kRootName)
        return {};
    // If the root holds several layouts, the first one counts.
    const std::vector<XmlNode> layouts = root.childElements("DockingPaneLayout");
    return layouts.empty() ? XmlNode() : layouts.front();
}

} // namespace

// Panes tabbed together share a container, so it is taken once, at its first pane. The linear
// search keeps the manager's pane order, which a set of pointers would lose.
std::vector<QDockWidget*> CDockLayout::containers(const CXTPDockingPaneManager& manager)
{
    std::vector<QDockWidget*> out;
    for (CXTPDockingPane* pane : manager.GetPaneList())
        if (QDockWidget* container = pane->GetContainer();
            container && std::find(out.begin(), out.end(), container) == out.end())
            out.push_back(container);
    return out;
}

namespace {

// The panes by id, so the text lists them in a fixed order.
std::map<int, CXTPDockingPane*> panesById(const CXTPDockingPaneManager& manager)
{
    std::map<int, CXTPDockingPane*> panes;
    for (CXTPDockingPane* pane : manager.GetPaneList())
        panes[int(pane->GetID())] = pane;
    return panes;
}

// Each tab group is named for the lowest pane id in it, so the frame state
// saved with one arrangement finds its dock windows again in the same one.
void nameContainers(const CXTPDockingPaneManager& manager, const char* prefix)
{
    for (QDockWidget* dock : CDockLayout::containers(manager)) {
        // The cast relies on containers() collecting nothing but what GetContainer returned.
        auto* container = static_cast<CXTPDockingPaneTabbedContainer*>(dock);
        // Zero stands for "no pane yet". Panes 12, 7 and 9 under the prefix "PaneGroup" give the
        // name "PaneGroup7", whatever their tab order.
        UINT lowest = 0;
        for (CXTPDockingPane* pane : container->GetPanes())
            lowest = lowest == 0 ? pane->GetID() : std::min(lowest, pane->GetID());
        container->setObjectName(QString::fromLatin1(prefix) + QString::number(lowest));
    }
}

XTPDockingPaneDirection directionOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::RightDockWidgetArea: return xtpPaneDockRight;
    case Qt::TopDockWidgetArea: return xtpPaneDockTop;
    case Qt::BottomDockWidgetArea: return xtpPaneDockBottom;
    default: return xtpPaneDockLeft;
    }
}

} // namespace

CString CDockLayout::store(CXTPDockingPaneManager& manager, const char* groupPrefix)
{
    XmlDocument document;
    XmlNode root = document.createElement(kRootName);
    document.setDocumentElement(root);
    XmlNode layout = document.createElement("DockingPaneLayout");
    layout.setAttribute("version", "1");
    root.appendChild(layout);
    QMainWindow* site = manager.GetSite();
    // Without a main window the text is a layout with no panes, which parse() refuses.
    if (!site)
        return root.xml();
    // Must precede saveState() below, which records the docks under their object names.
    nameContainers(manager, groupPrefix);

    const std::map<int, CXTPDockingPane*> panes = panesById(manager);
    // tab groups: the containers of more than one pane, numbered as their first pane comes
    std::map<QDockWidget*, int> groups;
    // Going by id makes the numbers repeatable: with panes 1 and 3 tabbed together and 2 and 4
    // likewise, the first pair is group 0 and the second group 1. The size is read before the
    // insertion, so numbering starts at 0.
    for (const auto& [id, pane] : panes) {
        CXTPDockingPaneTabbedContainer* container = pane->GetContainer();
        if (container && container->GetPanes().size() > 1 && !groups.count(container)) {
            const int next = int(groups.size());
            groups[container] = next;
        }
    }
    for (const auto& [id, pane] : panes) {
        CXTPDockingPaneTabbedContainer* container = pane->GetContainer();
        XmlNode element = document.createElement("Pane");
        element.setAttribute("id", CString(std::to_string(id)));
        // A pane without a container has no area to ask for and is stored as left.
        element.setAttribute("position", areaName(container ? site->dockWidgetArea(container) : Qt::LeftDockWidgetArea));
        const auto group = groups.find(container);
        element.setAttribute("tabGroup", CString(std::to_string(group == groups.end() ? -1 : group->second)));
        element.setAttribute("open", pane->IsClosed() ? "0" : "1");
        if (group != groups.end() && pane->IsSelected())
            element.setAttribute("selected", "1");
        layout.appendChild(element);
    }
    XmlNode state = document.createElement("State");
    state.appendChild(document.createTextNode(CString(site->saveState().toBase64().toStdString())));
    layout.appendChild(state);
    return root.xml();
}

// Collects into a local result and moves it to out at the end, so a failed parse leaves the
// caller's value as it was.
bool CDockLayout::parse(const CString& xml, const std::set<int>& knownIds, CParsed& out)
{
    XmlDocument document;
    const XmlNode layout = layoutElement(document, xml);
    if (!layout)
        return false;
    CParsed parsed;
    std::set<int> seen;
    for (const XmlNode& pane : layout.childElements("Pane")) {
        CPaneRecord record;
        bool isNumber = false;
        record.id = QString::fromStdString(std::string(pane.getAttribute("id").view())).toInt(&isNumber);
        // The order of the tests matters: an id enters the seen set only once it is known, and for
        // a repeated id the first element wins.
        if (!isNumber || !knownIds.count(record.id) || !seen.insert(record.id).second)
            continue; // unknown panes and repeated ids are left out
        record.area = areaOf(pane.getAttribute("position"));
        record.tabGroup = QString::fromStdString(std::string(pane.getAttribute("tabGroup").view())).toInt(&isNumber);
        // Text that is no number, or a value such as -5, makes the pane stand alone.
        if (!isNumber || record.tabGroup < -1)
            record.tabGroup = -1;
        // Anything except "0" reads as open, so a hand-written pane need not say it.
        record.isOpen = pane.getAttribute("open") != "0";
        record.isSelected = pane.getAttribute("selected") == "1";
        parsed.panes.push_back(record);
    }
    if (parsed.panes.empty())
        return false;
    const std::vector<XmlNode> states = layout.childElements("State");
    if (!states.empty())
        parsed.state = QByteArray::fromBase64(QByteArray::fromStdString(std::string(states.front().text().view())));
    out = std::move(parsed);
    return true;
}

bool CDockLayout::apply(CXTPDockingPaneManager& manager, const CString& xml, bool* restoredState,
                        const char* groupPrefix)
{
    QMainWindow* site = manager.GetSite();
    const std::map<int, CXTPDockingPane*> panes = panesById(manager);
    std::set<int> ids;
    for (const auto& [id, pane] : panes)
        ids.insert(id);
    CParsed parsed;
    // Both checks come before the first change to the manager; a refused text leaves the panes
    // alone.
    if (!site || !parse(xml, ids, parsed))
        return false;

    // the pane elements arrange the panes; the saved frame state, when it
    // restores, then gives the exact sizes and places
    std::map<int, CXTPDockingPane*> firstOfGroup;
    // The first open pane of a group is docked and becomes its anchor; later ones are attached to
    // it and their own position is ignored. If pane 3 (right) and pane 5 (left) share group 0 in
    // that order, both end up on the right. Closed panes are skipped before they could become an
    // anchor.
    for (const CPaneRecord& record : parsed.panes) {
        CXTPDockingPane* pane = panes.at(record.id);
        if (!record.isOpen) {
            manager.ClosePane(pane);
            continue;
        }
        if (record.tabGroup >= 0 && firstOfGroup.count(record.tabGroup)) {
            manager.AttachPane(pane, firstOfGroup[record.tabGroup]);
        } else {
            manager.DockPane(pane, directionOf(record.area));
            if (record.tabGroup >= 0)
                firstOfGroup[record.tabGroup] = pane;
        }
    }
    // A separate pass, so that a tab is selected once its group is complete and no later
    // attachment follows.
    for (const CPaneRecord& record : parsed.panes)
        if (record.isSelected && record.isOpen)
            if (CXTPDockingPaneTabbedContainer* container = panes.at(record.id)->GetContainer())
                container->SelectPane(panes.at(record.id));
    // The containers may be new after the docking above, and restoreState() finds docks by name,
    // so they are named now.
    nameContainers(manager, groupPrefix);

    // A missing or refused state does not fail the call: the panes are arranged by then, and
    // restoredState tells the caller to see to the sizes.
    const bool restored = !parsed.state.isEmpty() && site->restoreState(parsed.state);
    if (restoredState)
        *restoredState = restored;
    return true;
}

bool CDockLayout::balance(QMainWindow& window, const std::vector<QDockWidget*>& docks)
{
    const QRect room = window.rect();
    if (room.width() < 2 || room.height() < 2)
        return false;
    // one dock per tab group: its tabs share its place
    std::map<Qt::DockWidgetArea, std::vector<QDockWidget*>> byArea;
    std::set<QDockWidget*> seen;
    for (QDockWidget* dock : docks) {
        if (!dock || dock->isHidden() || dock->isFloating() || seen.count(dock))
            continue;
        seen.insert(dock);
        // Marking the whole tab group as seen keeps its other docks from counting as extra stacked
        // ones.
        for (QDockWidget* other : window.tabifiedDockWidgets(dock))
            seen.insert(other);
        byArea[window.dockWidgetArea(dock)].push_back(dock);
    }
    const auto has = [&](Qt::DockWidgetArea area) { return byArea.count(area) > 0; };
    const int columns = int(has(Qt::LeftDockWidgetArea)) + int(has(Qt::RightDockWidgetArea));
    const bool hasMiddle = columns > 0;
    // Left and right columns lie beside each other and form one row together. In a 1200 by 900
    // window with left, right and bottom in use there are two rows of 450 and two columns of 600;
    // two docks stacked on the left get 225 each, three along the bottom are 400 wide.
    const int rows = int(has(Qt::TopDockWidgetArea)) + int(hasMiddle) + int(has(Qt::BottomDockWidgetArea));
    if (rows == 0)
        return true;
    const int rowHeight = room.height() / rows;
    // Docks and sizes are parallel lists for resizeDocks, so each dock is pushed together with its
    // size.
    QList<QDockWidget*> wide, high;
    QList<int> widths, heights;
    for (const auto& [area, list] : byArea) {
        const bool isColumn = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        const int share = isColumn ? rowHeight / int(list.size()) : rowHeight;
        for (QDockWidget* dock : list) {
            high.push_back(dock);
            // Integer division can reach 0 in a tiny window; one pixel is the least asked for.
            heights.push_back(std::max(1, share));
            wide.push_back(dock);
            // docks side by side in a top or bottom row share the row's width
            widths.push_back(std::max(1, isColumn ? room.width() / columns : room.width() / int(list.size())));
        }
    }
    window.resizeDocks(wide, widths, Qt::Horizontal);
    window.resizeDocks(high, heights, Qt::Vertical);
    return true;
}

bool CDockLayout::readFile(const CString& path, CString& xml)
{
    XmlDocument document;
    if (path.IsEmpty() || !document.load(path))
        return false;
    const XmlNode root = document.documentElement();
    // Any document element will do here; whether it is a layout is decided when the text is
    // parsed.
    if (!root)
        return false;
    xml = root.xml();
    return true;
}

bool CDockLayout::writeFile(const CString& path, const CString& xml)
{
    XmlDocument document;
    // The text is checked before saving, so something that is no layout cannot replace a good
    // file.
    if (path.IsEmpty() || !layoutElement(document, xml))
        return false;
    return bool(document.save(path));
}
