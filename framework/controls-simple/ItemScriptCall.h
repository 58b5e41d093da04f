// ItemScriptCall: adds a descriptor's list of text and data entries to an
// item collection the way a script does (the list box, the combo box, the
// task panel's categories), through KvAddItemWithArguments, which adds one
// entry with any arguments for every control. Plain functions, no state. The
// rich controls use them as the simple ones do. User-interface thread.
#pragma once

#include "FennickSimpleLib.h"

#include <shared/ControlItemsConnection.h>
#include <xml/XmlDocument.h>

#include <vector>

namespace KvSimple {

// The descriptor's nodes at path ("Items/Item") in document order, each added
// through the collection's AddItem with its "Text" and "Data" (translated,
// default empty; the collection fires OnAddItem to its control); false when
// the descriptor has none. Control: an IDControlImpl.
template <class Control>
bool ParseItems(Control& control, IControlItems* items, const XmlNode& element, const char* path = "Items/Item")
{
    if (!element)
        return false;
    const std::vector<XmlNode> nodes = element.selectNodes(path);
    for (const XmlNode& node : nodes) {
        CComBSTR text, data;
        control.GetStringAttribute(node, "Text", text, "", true);
        control.GetStringAttribute(node, "Data", data, "", true);
        if (items)
            KvAddItemWithArguments(items, {CComVariant(text), CComVariant(data)});
    }
    return !nodes.empty();
}

} // namespace KvSimple
