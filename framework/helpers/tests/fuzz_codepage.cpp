// Fuzz entry point of text read in a code page: detection of every kind, the
// markup scanners and decoding (then encoding back) in the detected page and
// in a few stateful and multi-byte pages.
#include <framework/helpers/CodePageConvert.h>
#include <framework/helpers/CodePageDetect.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    findMetaCharset(bytes);
    findXmlEncoding(bytes);
    std::u16string text;
    for (LONG kind : {CDT_TEXT, CDT_HTML, CDT_XML}) {
        const CodePageGuess guess = detectCodePage(kind, bytes);
        if (decodeCodePage(guess.codePage, bytes, text) == 0) {
            findMetaCharset(std::u16string_view(text));
            findXmlEncoding(std::u16string_view(text));
            std::string back;
            encodeCodePage(guess.codePage, decodeNumericReferences(text), kind != CDT_TEXT, back);
        }
    }
    for (UINT codePage : {1252u, 932u, 50220u, 65000u, 1201u}) {
        if (decodeCodePage(codePage, bytes, text) == 0) {
            std::string back;
            encodeCodePage(codePage, text, true, back);
        }
    }
    return 0;
}
