// CodePageConvert: bytes of a Windows code page to UTF-16 and back, over glibc
// iconv with the names of CodePageTable. Nothing is ever replaced by "?": a
// character the page cannot carry is an error (or, for markup, a numeric
// character reference, which keeps it). Any thread; no shared state.
#pragma once

#include <WinTypes.h>

#include <string>
#include <string_view>

// The Win32 code of a failed conversion: the page is unknown (87) or a byte
// sequence or character has no counterpart (1113, ERROR_NO_UNICODE_TRANSLATION).
inline constexpr DWORD kNoUnicodeTranslation = 1113;

// Decodes bytes of codePage. A leading byte-order mark of 1200, 1201 or 65001
// is a mark, not text, and is dropped. 1252's five unassigned bytes decode to
// the control characters of the same number, as the system's own decoder does.
// 0 on success, else the Win32 error.
DWORD decodeCodePage(UINT codePage, std::string_view bytes, std::u16string& text);

// Encodes text into codePage without a byte-order mark. With markupReferences
// a character the page lacks becomes "&#N;" (the page's own bytes for it);
// without, it fails the conversion with 1113.
DWORD encodeCodePage(UINT codePage, std::u16string_view text, bool markupReferences, std::string& bytes);

// "&#N;" (one to nine decimal digits) replaced by the character N when N is a
// space or a printable scalar value outside ASCII (above U+FFFF as a surrogate
// pair); references to ASCII 33-126, to control characters, to surrogates or
// beyond U+10FFFF and malformed ones stay as they are.
std::u16string decodeNumericReferences(std::u16string_view text);
