// Base64Coder: RFC 4648 Base64 with "=" padding for byte buffers kept as
// element text by the XML archive. Encodes without line breaks; decoding skips
// blanks and line breaks. One coder per use; not shared between threads.
#pragma once

#include <KvExport.h>

#include <cstddef>
#include <string>
#include <vector>

class KV_EXPORT Base64Coder {
public:
    Base64Coder() = default;
    virtual ~Base64Coder() = default;

    void encodeText(const char* text);                          // the bytes of a zero-terminated text
    void encode(const unsigned char* bytes, std::size_t length);
    void decodeText(const char* text);
    void decode(const char* text, std::size_t length);

    // The last decoding: its bytes and their number (padding not counted).
    const unsigned char* getDecoded() const { return m_binary.data(); }
    std::size_t getDecodedLength() const { return m_binary.size(); }
    // The last encoding as zero-terminated text.
    const char* getEncoded() const { return m_text.c_str(); }

private:
    std::vector<unsigned char> m_binary;
    std::string m_text;
};
