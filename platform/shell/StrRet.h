// StrRet: turning a STRRET from GetDisplayNameOf into text (StrRetToBufA,
// StrRetToStrA, StrRetToBSTR). The STRRET's own memory is freed by every call.
// Choice made here: text that does not fit the buffer is refused (an empty
// buffer and ERROR_INSUFFICIENT_BUFFER) instead of cut, since a cut parsing
// name would name another folder. Any thread.
#pragma once

#include "ShellTypes.h"

#include <com/Bstr.h>

#include <optional>
#include <string>

// A STRRET holding a copy of UTF-8 text (STRRET_WSTR in task memory).
KV_EXPORT HRESULT KvStrRetFromText(const std::string& text, STRRET* name);
// The text of a STRRET as UTF-8 (lossless); the STRRET's memory is freed.
KV_EXPORT std::optional<std::string> KvTextOfStrRet(STRRET* name, PCUITEMID_CHILD item);

KV_EXPORT HRESULT StrRetToBufA(STRRET* name, PCUITEMID_CHILD item, char* buffer, UINT capacity);
KV_EXPORT HRESULT StrRetToBufW(STRRET* name, PCUITEMID_CHILD item, char16_t* buffer, UINT capacity);
// A new UTF-8 string in task memory (CoTaskMemFree).
KV_EXPORT HRESULT StrRetToStrA(STRRET* name, PCUITEMID_CHILD item, char** text);
KV_EXPORT HRESULT StrRetToBSTR(STRRET* name, PCUITEMID_CHILD item, BSTR* text);
