// PercentCoding, private to the shell layer: the percent form of path bytes
// in "file://" URI lists and in .trashinfo "Path=" values. Bytes only, no
// character set; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "%2F"-style escapes turned back into bytes; nullopt for a cut or non-hex escape.
std::optional<std::string> KvPercentDecode(std::string_view text);
// Every byte but the unreserved ones (letters, digits, "-", "_", ".", "~") and "/" escaped.
std::string KvPercentEncode(std::string_view bytes);
