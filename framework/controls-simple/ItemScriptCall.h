// ItemScriptCall: adds entries to an item collection the way a script does:
// one entry with any arguments (the descriptor readers of the list view and
// the report grid, whose entries take other arguments than text and data),
// and a descriptor's list of text and data entries (the list box, the combo
// box, the task panel's categories). Plain functions, no state. The rich
// controls use them as the simple ones do. User-interface thread.
#pragma once

#include "FennickSimpleLib.h"

#include <xml/XmlDocument.h>

#include <vector>

namespace KvSimple {

// The collection's script method AddItem called with the arguments (in script
// order, each passed by reference, locale 1024); the entry it stored in
// *added when added is given. The call's failure is returned.
HRESULT AddItemWithArguments(IControlItems* items, std::vector<CComVariant> arguments, VARIANT* added = nullptr);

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
            AddItemWithArguments(items, {CComVariant(text), CComVariant(data)});
    }
    return !nodes.empty();
}

} // namespace KvSimple
