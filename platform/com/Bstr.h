// Bstr: BSTR, the Automation string: UTF-16 (char16_t) text preceded by a 4-byte
// byte length and followed by a 16-bit zero. The length is kept in bytes, so odd
// byte lengths (SysAllocStringByteLen, item-id byte strings) survive. A null BSTR
// is the empty string for every function here. Any thread; a BSTR has one owner.
#pragma once

#include "ComTypes.h"

#include <string>
#include <string_view>

typedef OLECHAR* BSTR;

// Copies up to the terminator; null gives null.
KV_EXPORT BSTR SysAllocString(const OLECHAR* text);
// `length` characters from `text` (null text: uninitialised room, zero-filled here).
KV_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes from `bytes` (null bytes: zero-filled room), then two zero bytes.
KV_EXPORT BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces *target by a copy; FALSE (target unchanged) when memory runs out.
KV_EXPORT INT SysReAllocString(BSTR* target, const OLECHAR* text);
KV_EXPORT INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
KV_EXPORT void SysFreeString(BSTR text);
// Characters (byte length / 2, rounded down); 0 for null.
KV_EXPORT UINT SysStringLen(BSTR text);
KV_EXPORT UINT SysStringByteLen(BSTR text);

// Conversions through the lossless UTF-8 <-> UTF-16 rules of TextConv.
KV_EXPORT BSTR KvBstrFromUtf8(std::string_view text);
KV_EXPORT std::string KvBstrToUtf8(BSTR text);
inline std::u16string_view KvBstrView(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(); }
