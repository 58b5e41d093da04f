#include "CDockLayout.h"

#include <TextConv.h>
#include <xml/XmlDocument.h>

#include <QByteArray>

#include <set>
#include <vector>

namespace {

using CPaneRecord = CDockLayout::CPaneRecord;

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
    const std::vector<XmlNode> layouts = root.childElements("DockingPaneLayout");
    return layouts.empty() ? XmlNode() : layouts.front();
}

} // namespace

CString CDockLayout::store(QMainWindow& window, const CPanes& panes)
{
    XmlDocument document;
    XmlNode root = document.createElement(kRootName);
    document.setDocumentElement(root);
    XmlNode layout = document.createElement("DockingPaneLayout");
    layout.setAttribute("version", "1");
    root.appendChild(layout);

    // tab groups: the panes tabbed together share the number of the first of them
    std::map<QDockWidget*, int> groups;
    int nextGroup = 0;
    for (const auto& [id, dock] : panes) {
        if (groups.count(dock))
            continue;
        const QList<QDockWidget*> tabbed = window.tabifiedDockWidgets(dock);
        if (tabbed.isEmpty())
            continue;
        groups[dock] = nextGroup;
        for (QDockWidget* other : tabbed)
            groups[other] = nextGroup;
        ++nextGroup;
    }
    for (const auto& [id, dock] : panes) {
        XmlNode pane = document.createElement("Pane");
        pane.setAttribute("id", CString(std::to_string(id)));
        pane.setAttribute("position", areaName(window.dockWidgetArea(dock)));
        const auto group = groups.find(dock);
        pane.setAttribute("tabGroup", CString(std::to_string(group == groups.end() ? -1 : group->second)));
        pane.setAttribute("open", dock->isHidden() ? "0" : "1");
        layout.appendChild(pane);
    }
    XmlNode state = document.createElement("State");
    state.appendChild(document.createTextNode(CString(window.saveState().toBase64().toStdString())));
    layout.appendChild(state);
    return root.xml();
}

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
        if (!isNumber || !knownIds.count(record.id) || !seen.insert(record.id).second)
            continue; // unknown panes and repeated ids are left out
        record.area = areaOf(pane.getAttribute("position"));
        record.tabGroup = QString::fromStdString(std::string(pane.getAttribute("tabGroup").view())).toInt(&isNumber);
        if (!isNumber || record.tabGroup < -1)
            record.tabGroup = -1;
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

bool CDockLayout::apply(QMainWindow& window, const CPanes& panes, const CString& xml, bool* restoredState)
{
    std::set<int> ids;
    for (const auto& [id, dock] : panes)
        ids.insert(id);
    CParsed parsed;
    if (!parse(xml, ids, parsed))
        return false;
    const std::vector<CPaneRecord>& records = parsed.panes;

    // the pane elements arrange the panes; the saved window state, when it
    // restores, then gives the exact sizes and tab order
    std::map<int, QDockWidget*> firstOfGroup;
    for (const CPaneRecord& record : records) {
        QDockWidget* dock = panes.at(record.id);
        if (record.tabGroup >= 0 && firstOfGroup.count(record.tabGroup)) {
            window.tabifyDockWidget(firstOfGroup[record.tabGroup], dock);
        } else {
            window.addDockWidget(record.area, dock);
            if (record.tabGroup >= 0)
                firstOfGroup[record.tabGroup] = dock;
        }
        dock->setVisible(record.isOpen);
    }
    for (const CPaneRecord& record : records)
        if (record.isSelected && record.isOpen)
            panes.at(record.id)->raise();

    const bool restored = !parsed.state.isEmpty() && window.restoreState(parsed.state);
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
        for (QDockWidget* other : window.tabifiedDockWidgets(dock))
            seen.insert(other);
        byArea[window.dockWidgetArea(dock)].push_back(dock);
    }
    const auto has = [&](Qt::DockWidgetArea area) { return byArea.count(area) > 0; };
    const int columns = int(has(Qt::LeftDockWidgetArea)) + int(has(Qt::RightDockWidgetArea));
    const bool hasMiddle = columns > 0;
    const int rows = int(has(Qt::TopDockWidgetArea)) + int(hasMiddle) + int(has(Qt::BottomDockWidgetArea));
    if (rows == 0)
        return true;
    const int rowHeight = room.height() / rows;
    QList<QDockWidget*> wide, high;
    QList<int> widths, heights;
    for (const auto& [area, list] : byArea) {
        const bool isColumn = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        const int share = isColumn ? rowHeight / int(list.size()) : rowHeight;
        for (QDockWidget* dock : list) {
            high.push_back(dock);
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
    if (!root)
        return false;
    xml = root.xml();
    return true;
}

bool CDockLayout::writeFile(const CString& path, const CString& xml)
{
    XmlDocument document;
    if (path.IsEmpty() || !layoutElement(document, xml))
        return false;
    return bool(document.save(path));
}
