// CodePageDetect: which code page a text file, HTML page or XML document is
// in, and the charset names that markup declares. Pure functions over the
// content; any thread. Used by the code-page service and the file-system service.
#pragma once

#include "HelpersIds.h"

#include <optional>
#include <string>
#include <string_view>

struct CodePageGuess {
    UINT codePage = 1252; // always set
    bool isDetected = false; // false: nothing pointed to a page, codePage is the fallback
};

// Byte-order mark (UTF-8's too), then UTF-16 without a mark, then strict
// UTF-8 (text with bytes above ASCII; for markup a declaration may still name
// another page of plain ASCII content), then the markup's declared charset,
// then uchardet; code page 1252 when none of them answers.
CodePageGuess detectCodePage(LONG kind, std::string_view bytes);

// The charset of the last <meta ... content="...; charset=NAME"> of an HTML
// page, lower-cased; nullopt when none names one.
std::optional<std::string> findMetaCharset(std::string_view html);
std::optional<std::string> findMetaCharset(std::u16string_view html);

// The encoding of the XML declaration, "utf-8" when the document declares none.
std::string findXmlEncoding(std::string_view xml);
std::string findXmlEncoding(std::u16string_view xml);
