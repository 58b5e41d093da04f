// DataObject: the data objects of drag and drop and the clipboard: Qt MIME data
// holding "text/uri-list" (file: URLs percent-encoded from the name bytes, so
// any name survives) and our item-id list format (the absolute lists
// themselves), and the readers of both for data that comes from outside
// (another program's drop or clipboard), which check everything they take.
// User-interface thread (QMimeData).
#pragma once

#include "ShellInterfaces.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

// Our item-id list format: a 4-byte count, then per list a 4-byte size and its bytes (little-endian).
inline constexpr const char* kKvItemIdListMimeType = "application/x-korvane-item-id-lists";
inline constexpr const char* kUriListMimeType = "text/uri-list";

KV_EXPORT QByteArray KvUriListOfPaths(const std::vector<std::string>& paths);
// The local paths of a uri-list (bytes decoded from the percent escapes); other
// schemes, remote hosts and malformed lines are skipped; comments ignored.
KV_EXPORT std::vector<std::string> KvPathsOfUriList(const QByteArray& list);
KV_EXPORT QByteArray KvItemIdListFormat(const std::vector<CPidl>& lists);
// The lists of our format; nullopt unless every size fits and every list is a valid absolute list.
KV_EXPORT std::optional<std::vector<CPidl>> KvParseItemIdListFormat(const QByteArray& data);

// A data object over absolute lists (the items a folder's GetUIObjectOf names).
KV_EXPORT HRESULT KvCreateDataObject(std::vector<CPidl> items, IDataObject** data);
// A data object over dropped or pasted MIME data: our format when it is there
// and valid, else the uri-list's local paths that exist. E_INVALIDARG when it
// holds no item we can use.
KV_EXPORT HRESULT KvDataObjectFromMimeData(const QMimeData* mime, IDataObject** data);
