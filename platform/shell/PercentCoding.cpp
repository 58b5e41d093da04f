// PercentCoding: escapes of path bytes.
#include "PercentCoding_p.h"

namespace {

// Turns path bytes into percent escapes and back, one byte at a time. Decoding accepts hex digits
// of either case and gives up on the first broken escape; encoding writes uppercase digits.
int s_hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

} // namespace

std::optional<std::string> KvPercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: in "a%2" the sign is at 1 and 1 + 2 reaches the size 3, so the
        // escape is cut.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = s_hexValue(text[i + 1]), lo = s_hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string KvPercentEncode(std::string_view bytes)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // As a signed char, a byte above 0x7F would give a negative index into kHex.
        const unsigned char c = static_cast<unsigned char>(byte);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
