// BSTR storage: [u32 byte length][bytes][two zero bytes], the pointer handed out
// points at the bytes. malloc'ed, so a BSTR freed by any module of the process is fine.
#include "Bstr.h"

#include <TextConv.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Distance from the start of the malloc block to the pointer handed out; allocation, length lookup
// and freeing all rely on it.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Every BSTR here is built by this function. Three characters take 4 + 6 + 2 = 12 bytes, with 6
// stored as the length. Null means too long or out of memory.
BSTR s_allocBytes(const void* bytes, std::size_t byteLength)
{
    // the prefix is 32 bits; keep room for it and the terminator
    if (byteLength > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteLength + 2));
    if (!block)
        return nullptr;
    const std::uint32_t length = std::uint32_t(byteLength);
    std::memcpy(block, &length, kPrefix);
    if (bytes)
        std::memcpy(block + kPrefix, bytes, byteLength);
    else
        std::memset(block + kPrefix, 0, byteLength);
    // The terminator is written as single bytes because after an odd length it would not be
    // aligned for a 16-bit write.
    block[kPrefix + byteLength] = 0;
    block[kPrefix + byteLength + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

// Valid only for a non-null BSTR from s_allocBytes, so callers test for null first.
unsigned char* s_block(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }
} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, UINT(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The length is doubled as size_t, so with 64-bit sizes 0x80000000 characters are refused
    // instead of wrapping to 0 bytes.
    if (std::size_t(length) * 2 > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2)
        return nullptr;
    return s_allocBytes(text, std::size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return s_allocBytes(bytes, length); }

// Null text frees the old string and leaves a null BSTR, which counts as success.
INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(target, text, UINT(std::char_traits<char16_t>::length(text)));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    // allocate first: `text` may point into the old string
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy)
        return FALSE;
    // The old string is freed only once the copy exists, so a failed allocation leaves *target
    // usable.
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(s_block(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t length;
    std::memcpy(&length, s_block(text), kPrefix);
    return length;
}

// An odd byte length loses its last byte here: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

// Empty text still gives an allocated BSTR of length 0, not null, so the caller must free it.
BSTR KvBstrFromUtf8(std::string_view text)
{
    const std::u16string wide = utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

std::string KvBstrToUtf8(BSTR text) { return utf16ToUtf8(KvBstrView(text)); }
