// CodePageConvert: iconv conversions between code pages and UTF-16. UTF-16
// itself is handled here byte by byte, so lone surrogates survive 1200/1201.
#include "CodePageConvert.h"

#include "CodePageTable.h"

#include <Win32Error.h>

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

struct IconvClose {
    void operator()(void* cd) const noexcept { ::iconv_close(iconv_t(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvClose>;

IconvHandle openIconv(const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    return IconvHandle(cd == iconv_t(-1) ? nullptr : cd);
}

bool isUnassigned1252(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

std::string_view withoutMark(UINT codePage, std::string_view bytes)
{
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (codePage == 65001 && starts("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if ((codePage == 1200 && starts("\xFF\xFE")) || (codePage == 1201 && starts("\xFE\xFF")))
        return bytes.substr(2);
    return bytes;
}

// Runs iconv over all of input, appending to output; `onIllegal` is asked at
// every sequence the converter refuses and answers how many input bytes to
// skip (after appending its replacement), or 0 to fail.
template <class OnIllegal>
DWORD runIconv(iconv_t cd, std::string_view input, std::string& output, OnIllegal onIllegal)
{
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    for (;;) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &out, &outLeft);
        const int err = errno;
        output.append(buffer, std::size_t(out - buffer));
        if (done != std::size_t(-1)) {
            if (inLeft == 0) {
                // flush a stateful encoder's shift state
                out = buffer;
                outLeft = sizeof buffer;
                if (::iconv(cd, nullptr, nullptr, &out, &outLeft) == std::size_t(-1))
                    return kNoUnicodeTranslation;
                output.append(buffer, std::size_t(out - buffer));
                return 0;
            }
            continue;
        }
        if (err == E2BIG)
            continue;
        if (err == EILSEQ) {
            const std::size_t offset = std::size_t(in - input.data());
            const std::size_t skip = onIllegal(offset, output);
            if (skip == 0 || skip > inLeft)
                return kNoUnicodeTranslation;
            in += skip;
            inLeft -= skip;
            continue;
        }
        return kNoUnicodeTranslation; // EINVAL: the input ends inside a sequence
    }
}

std::u16string fromUtf16Bytes(std::string_view bytes, bool bigEndian)
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned char b = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return text;
}

} // namespace

DWORD decodeCodePage(UINT codePage, std::string_view bytes, std::u16string& text)
{
    text.clear();
    bytes = withoutMark(codePage, bytes);
    if (codePage == 1200 || codePage == 1201) {
        if (bytes.size() % 2)
            return kNoUnicodeTranslation; // half a code unit: the text is damaged
        text = fromUtf16Bytes(bytes, codePage == 1201);
        return 0;
    }
    const CodePageRecord* record = findCodePage(codePage);
    if (!record)
        return ERROR_INVALID_PARAMETER;
    const IconvHandle cd = openIconv("UTF-16LE", record->iconvName);
    if (!cd)
        return ERROR_INVALID_PARAMETER;
    std::string units;
    const DWORD error = runIconv(iconv_t(cd.get()), bytes, units, [&](std::size_t offset, std::string& out) {
        const unsigned char byte = static_cast<unsigned char>(bytes[offset]);
        if (codePage != 1252 || !isUnassigned1252(byte))
            return std::size_t(0);
        out.push_back(char(byte));
        out.push_back('\0');
        return std::size_t(1);
    });
    if (error)
        return error;
    text = fromUtf16Bytes(units, false);
    return 0;
}

DWORD encodeCodePage(UINT codePage, std::u16string_view text, bool markupReferences, std::string& bytes)
{
    bytes.clear();
    if (codePage == 1200 || codePage == 1201) {
        bytes.reserve(text.size() * 2);
        for (char16_t unit : text) {
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            bytes.push_back(codePage == 1201 ? high : low);
            bytes.push_back(codePage == 1201 ? low : high);
        }
        return 0;
    }
    const CodePageRecord* record = findCodePage(codePage);
    if (!record)
        return ERROR_INVALID_PARAMETER;
    const IconvHandle cd = openIconv(record->iconvName, "UTF-16LE");
    if (!cd)
        return ERROR_INVALID_PARAMETER;
    std::string units;
    units.reserve(text.size() * 2);
    for (char16_t unit : text) {
        units.push_back(char(unit & 0xFF));
        units.push_back(char(unit >> 8));
    }
    return runIconv(iconv_t(cd.get()), units, bytes, [&](std::size_t offset, std::string& out) -> std::size_t {
        if (!markupReferences || offset % 2)
            return 0;
        const std::size_t index = offset / 2;
        char32_t value = text[index];
        std::size_t length = 1;
        if (value >= 0xD800 && value <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            length = 2;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            return 0; // half a pair is no character: nothing to refer to
        }
        // the reference is ASCII, which every page of the table carries
        std::string reference = "&#" + std::to_string(std::uint32_t(value)) + ";";
        std::string referenceUnits;
        for (char c : reference) {
            referenceUnits.push_back(c);
            referenceUnits.push_back('\0');
        }
        if (runIconv(iconv_t(cd.get()), referenceUnits, out, [](std::size_t, std::string&) { return std::size_t(0); }))
            return 0;
        return length * 2;
    });
}

std::u16string decodeNumericReferences(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'#') {
            std::size_t j = i + 2;
            std::uint64_t value = 0;
            while (j < text.size() && j - (i + 2) < 10 && text[j] >= u'0' && text[j] <= u'9')
                value = value * 10 + std::uint64_t(text[j++] - u'0');
            const std::size_t digits = j - (i + 2);
            const bool wellFormed = digits >= 1 && digits <= 9 && j < text.size() && text[j] == u';';
            const bool printable = value == 32 || (value >= 160 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF));
            if (wellFormed && printable) {
                if (value >= 0x10000) {
                    value -= 0x10000;
                    out.push_back(char16_t(0xD800 + (value >> 10)));
                    out.push_back(char16_t(0xDC00 + (value & 0x3FF)));
                } else {
                    out.push_back(char16_t(value));
                }
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}
