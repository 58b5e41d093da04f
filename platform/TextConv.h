// TextConv: lossless UTF-8 <-> UTF-16 for file names and other byte text.
// A byte that is not part of a valid UTF-8 sequence becomes U+DC00+byte
// (U+DC80..U+DCFF) and turns back into that byte, so any byte string survives
// bytes -> UTF-16 -> bytes exactly. Overlong forms, encoded surrogates (also
// encoded surrogate pairs) and code points above U+10FFFF count as invalid
// bytes, each byte escaped on its own.
// UTF-16 -> UTF-8: a lone U+DC80..U+DCFF gives its byte back; any other lone
// surrogate is written in the 3-byte surrogate form (ED A0..BF xx), which keeps
// distinct names distinct and is stable on further round trips (those bytes
// read back as escaped bytes and write out the same bytes again).
// Pure functions, any thread.
#pragma once

#include "KvExport.h"

#include <string>
#include <string_view>

class QString;

KV_EXPORT std::u16string utf8ToUtf16(std::string_view bytes);
KV_EXPORT std::string utf16ToUtf8(std::u16string_view text);

// True when `bytes` is well-formed UTF-8 (no byte would need escaping).
KV_EXPORT bool isValidUtf8(std::string_view bytes);

// The only way file names and other byte text reach Qt and come back.
KV_EXPORT QString toQString(std::string_view bytes);
KV_EXPORT std::string fromQString(const QString& text);
