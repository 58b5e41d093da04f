// CodePageDetect: marks, UTF-8 and UTF-16 tests, uchardet, and the two small
// markup scanners. Each scanner is one template over bytes and UTF-16 units,
// so reading (bytes) and writing (text) find the same names.
#include "CodePageDetect.h"

#include "CodePageTable.h"

#include <TextConv.h>

#include <uchardet/uchardet.h>

#include <memory>
#include <type_traits>

namespace {

template <class Ch>
bool isSpace(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\r') || c == Ch('\n') || c == Ch('\f');
}

template <class Ch>
unsigned codeOf(Ch c)
{
    return unsigned(std::make_unsigned_t<Ch>(c));
}

template <class Ch>
char lowerAscii(Ch c)
{
    if (c >= Ch('A') && c <= Ch('Z'))
        return char(c - Ch('A') + 'a');
    return codeOf(c) < 0x80 ? char(c) : '\x7f'; // non-ASCII never matches a keyword
}

template <class Ch>
bool startsWithNoCase(std::basic_string_view<Ch> text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size() || at > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(text[at + i]) != word[i])
            return false;
    return true;
}

template <class Ch>
std::string narrowLower(std::basic_string_view<Ch> text)
{
    std::string out;
    out.reserve(text.size());
    for (Ch c : text)
        out.push_back(lowerAscii(c));
    return out;
}

template <class Ch>
std::string narrow(std::basic_string_view<Ch> text)
{
    std::string out;
    for (Ch c : text)
        out.push_back(codeOf(c) < 0x80 ? char(c) : '\x7f');
    return out;
}

std::optional<std::string> charsetOfContent(const std::string& content)
{
    const std::size_t at = content.find("charset");
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + 7;
    while (i < content.size() && isSpace(content[i]))
        ++i;
    if (i >= content.size() || content[i] != '=')
        return std::nullopt;
    ++i;
    const std::size_t start = i;
    while (i < content.size() && !isSpace(content[i]) && content[i] != ';')
        ++i;
    if (i == start)
        return std::nullopt;
    return content.substr(start, i - start);
}

template <class Ch>
std::optional<std::string> metaCharset(std::basic_string_view<Ch> s)
{
    std::optional<std::string> found;
    const std::size_t n = s.size();
    std::size_t i = 0;
    auto isNameChar = [](Ch c) {
        return (c >= Ch('a') && c <= Ch('z')) || (c >= Ch('A') && c <= Ch('Z')) || (c >= Ch('0') && c <= Ch('9')) ||
               c == Ch('_') || c == Ch('-');
    };
    while (i < n) {
        if (s[i] != Ch('<')) {
            ++i;
            continue;
        }
        ++i;
        if (startsWithNoCase(s, i, "!--")) {
            std::size_t j = i + 3;
            while (j < n && !startsWithNoCase(s, j, "-->"))
                ++j;
            if (j >= n)
                break;
            i = j + 3;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        if (narrowLower(s.substr(nameStart, i - nameStart)) != "meta")
            continue;
        // the attributes of a meta tag
        while (i < n) {
            while (i < n && isSpace(s[i]))
                ++i;
            if (i >= n)
                break;
            if (s[i] == Ch('>')) {
                ++i;
                break;
            }
            const std::size_t attrStart = i;
            while (i < n && !isSpace(s[i]) && s[i] != Ch('=') && s[i] != Ch('>'))
                ++i;
            const std::string attr = narrowLower(s.substr(attrStart, i - attrStart));
            if (attr.empty()) {
                ++i; // a stray "=": pass over it
                continue;
            }
            while (i < n && isSpace(s[i]))
                ++i;
            if (i >= n || s[i] != Ch('='))
                continue;
            ++i;
            while (i < n && isSpace(s[i]))
                ++i;
            if (i >= n)
                break;
            std::size_t valueStart = i, valueEnd = i;
            if (s[i] == Ch('"') || s[i] == Ch('\'')) {
                const Ch quote = s[i++];
                valueStart = i;
                while (i < n && s[i] != quote)
                    ++i;
                valueEnd = i;
                if (i < n)
                    ++i;
                if (attr == "content")
                    if (std::optional<std::string> name = charsetOfContent(narrowLower(s.substr(valueStart, valueEnd - valueStart))))
                        found = std::move(name);
            } else {
                while (i < n && !isSpace(s[i]) && s[i] != Ch('>'))
                    ++i;
            }
        }
    }
    return found;
}

template <class Ch>
std::string xmlEncoding(std::basic_string_view<Ch> s)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    auto isNameChar = [](Ch c) {
        return (c >= Ch('a') && c <= Ch('z')) || (c >= Ch('A') && c <= Ch('Z')) || (c >= Ch('0') && c <= Ch('9')) ||
               c == Ch('-') || c == Ch(':') || c == Ch('_');
    };
    while (i < n) {
        while (i < n && s[i] != Ch('<'))
            ++i;
        if (i >= n)
            break;
        if (startsWithNoCase(s, i, "<!--")) {
            std::size_t j = i + 4;
            while (j < n && !startsWithNoCase(s, j, "-->"))
                ++j;
            if (j >= n)
                break;
            i = j + 3;
            continue;
        }
        if (!startsWithNoCase(s, i, "<?xml"))
            break;
        i += 5;
        while (i < n) {
            while (i < n && isSpace(s[i]))
                ++i;
            const std::size_t nameStart = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            if (i == nameStart)
                break; // "?>" or anything else ends the declaration
            const std::string name = narrowLower(s.substr(nameStart, i - nameStart));
            while (i < n && isSpace(s[i]))
                ++i;
            if (i >= n || s[i] != Ch('='))
                break;
            ++i;
            while (i < n && isSpace(s[i]))
                ++i;
            if (i >= n || (s[i] != Ch('"') && s[i] != Ch('\'')))
                break; // an unquoted value ends the declaration
            const Ch quote = s[i++];
            const std::size_t valueStart = i;
            while (i < n && s[i] != quote)
                ++i;
            if (i >= n)
                break;
            if (name == "encoding")
                return narrow(s.substr(valueStart, i - valueStart));
            ++i;
        }
        break;
    }
    return "utf-8";
}

bool hasNonAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// UTF-16 without a mark: zero high bytes in many code units, none in the low ones.
std::optional<UINT> unmarkedUtf16(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2)
        return std::nullopt;
    std::size_t zeroEven = 0, zeroOdd = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        zeroEven += bytes[i] == '\0';
        zeroOdd += bytes[i + 1] == '\0';
    }
    const std::size_t units = bytes.size() / 2;
    if (zeroOdd * 10 >= units * 3 && zeroEven * 20 < units)
        return 1200u;
    if (zeroEven * 10 >= units * 3 && zeroOdd * 20 < units)
        return 1201u;
    return std::nullopt;
}

struct UchardetFree {
    void operator()(uchardet_t d) const noexcept { uchardet_delete(d); }
};

std::optional<UINT> uchardetGuess(std::string_view bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetFree> detector(uchardet_new());
    if (!detector)
        return std::nullopt;
    // a megabyte decides as well as the whole file
    const std::size_t length = std::min<std::size_t>(bytes.size(), 1 << 20);
    if (uchardet_handle_data(detector.get(), bytes.data(), length) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    if (!name || !*name)
        return std::nullopt;
    const UINT codePage = codePageOfCharset(name);
    if (codePage == 20127)
        return 65001u; // plain ASCII reads the same as UTF-8
    return codePage ? std::optional<UINT>(codePage) : std::nullopt;
}

} // namespace

CodePageGuess detectCodePage(LONG kind, std::string_view bytes)
{
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF"))
        return {65001, true};
    if (starts("\xFF\xFE"))
        return {1200, true};
    if (starts("\xFE\xFF"))
        return {1201, true};
    if (std::optional<UINT> utf16 = unmarkedUtf16(bytes))
        return {*utf16, true};
    const bool utf8 = isValidUtf8(bytes);
    if (utf8 && hasNonAscii(bytes))
        return {65001, true};
    if (kind == CDT_HTML || kind == CDT_XML) {
        const std::optional<std::string> declared =
            kind == CDT_HTML ? findMetaCharset(bytes) : std::optional<std::string>(findXmlEncoding(bytes));
        if (declared) {
            const UINT codePage = codePageOfCharset(*declared);
            // a declaration read as single bytes cannot be UTF-16, whatever it says
            if (codePage && codePage != 1200 && codePage != 1201)
                return {codePage, true};
        }
    }
    if (utf8)
        return {65001, true};
    if (std::optional<UINT> guess = uchardetGuess(bytes))
        return {*guess, true};
    return {1252, false};
}

std::optional<std::string> findMetaCharset(std::string_view html) { return metaCharset(html); }
std::optional<std::string> findMetaCharset(std::u16string_view html) { return metaCharset(html); }
std::string findXmlEncoding(std::string_view xml) { return xmlEncoding(xml); }
std::string findXmlEncoding(std::u16string_view xml) { return xmlEncoding(xml); }
