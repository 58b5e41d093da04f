// Base64 groups: three bytes <-> four characters.
#include "Base64Coder.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for alphabet characters, 0 for "=" and for anything else: characters
// outside the alphabet are not rejected. Indexed by unsigned char, so bytes
// of 0x80 and above stay inside the table.
constexpr std::array<unsigned char, 256> _makeTable()
{
    std::array<unsigned char, 256> t{};
    for (unsigned i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return t;
}
constexpr std::array<unsigned char, 256> kDecode = _makeTable();

bool _isSpace(unsigned char c)
{
    return (c >= 7 && c <= 13) || c == 32;
}

} // namespace

void Base64Coder::encodeText(const char* text)
{
    encode(reinterpret_cast<const unsigned char*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void Base64Coder::encode(const unsigned char* bytes, std::size_t length)
{
    m_text.clear();
    m_text.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t n = length - i < 3 ? length - i : 3;
        const unsigned b0 = bytes[i];
        const unsigned b1 = n > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = n > 2 ? bytes[i + 2] : 0;
        m_text += kAlphabet[b0 >> 2];
        m_text += kAlphabet[((b0 & 0x3) << 4) | (b1 >> 4)];
        m_text += n > 1 ? kAlphabet[((b1 & 0xF) << 2) | (b2 >> 6)] : '=';
        m_text += n > 2 ? kAlphabet[b2 & 0x3F] : '=';
    }
}

void Base64Coder::decodeText(const char* text)
{
    decode(text ? text : "", text ? std::strlen(text) : 0);
}

void Base64Coder::decode(const char* text, std::size_t length)
{
    std::string clean;
    clean.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!_isSpace(c))
            clean += char(c);
    }
    m_binary.clear();
    m_binary.reserve(clean.size() / 4 * 3 + 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        unsigned char g[4] = {0, 0, 0, 0};
        std::size_t real = 0;  // characters before padding in this group
        bool padded = false;
        for (std::size_t k = 0; k < 4 && i + k < clean.size(); ++k) {
            const auto c = static_cast<unsigned char>(clean[i + k]);
            if (c == '=')
                padded = true;
            if (!padded)
                ++real;
            g[k] = kDecode[c];
        }
        const unsigned char out[3] = {
            static_cast<unsigned char>((g[0] << 2) | (g[1] >> 4)),
            static_cast<unsigned char>(((g[1] & 0xF) << 4) | (g[2] >> 2)),
            static_cast<unsigned char>(((g[2] & 0x3) << 6) | g[3]),
        };
        // four characters carry three bytes; fewer carry one byte less than characters
        const std::size_t bytes = real >= 4 ? 3 : (real > 0 ? real - 1 : 0);
        m_binary.insert(m_binary.end(), out, out + bytes);
    }
}
