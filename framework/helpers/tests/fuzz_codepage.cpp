// Fuzz entry for text read in a code page: detection of every kind, the
// markup scanners and decoding (then encoding back) in the detected page and
// in a few stateful and multi-byte pages. Built into the tests (the corpus in
// fuzz_corpus/text runs as a regression test); with KV_FUZZ_STANDALONE it is
// a libFuzzer target of its own.
#include <CodePageConvert.h>
#include <CodePageDetect.h>

#include <cstdint>
#include <string>

int kvFuzzCodePage(const std::uint8_t* data, std::size_t size)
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

#ifdef KV_FUZZ_STANDALONE
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return kvFuzzCodePage(data, size); }
#endif
