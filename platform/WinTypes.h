// WinTypes: the fixed-width Win32 scalar names the ported code is written in
// (DWORD, LONG, BYTE, ...), mapped onto <cstdint> types of the same width.
// Header only; shared by every platform module that keeps a Win32 shape.
#pragma once

#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int32_t BOOL;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::uint64_t DWORD64;

typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef char* LPSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window handle: a 32-bit token of the process-wide handle table (HandleTable.h).
typedef std::uint32_t HWND;
