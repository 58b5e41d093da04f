// Win32Error: Win32 error codes, the thread-local last error, the one errno ->
// Win32 table, message texts for codes and the HRESULT basics (the COM layer
// includes this header for them). Any thread; the last error is per thread.
// Texts carry no trailing line break (Windows appends "\r\n"; nothing here wants it).
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <cstdarg>
#include <string>

// Win32 error codes used by the platform layer and the ported code.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_TIMEOUT = 1460;

// The calling thread's last error.
KV_EXPORT DWORD GetLastError();
KV_EXPORT void SetLastError(DWORD code);

// What the error table should know about the failed call: EEXIST means
// "file exists" (80) for a file creation and "already exists" (183) otherwise.
enum class ErrnoContext { Other, CreateFile };

// The Win32 code for an errno value. ENOENT is 2, or 3 when the parent folder
// of `path` is missing (pass the path the call used; null means "unknown": 2).
// Codes the table does not know become ERROR_GEN_FAILURE (31).
KV_EXPORT DWORD win32ErrorFromErrno(int err, const char* path = nullptr, ErrnoContext context = ErrnoContext::Other);

// SetLastError(win32ErrorFromErrno(...)); an unknown errno is remembered so the
// message of the resulting 31 is its strerror text. Returns the code set.
KV_EXPORT DWORD setLastErrorFromErrno(int err, const char* path = nullptr, ErrnoContext context = ErrnoContext::Other);

// The message text of a Win32 code or HRESULT, as FormatMessage gives it.
KV_EXPORT std::string win32ErrorMessage(DWORD code);

// FormatMessageA subset: FORMAT_MESSAGE_FROM_SYSTEM with IGNORE_INSERTS,
// optionally ALLOCATE_BUFFER (the buffer argument then receives a char* to be
// freed with LocalFree). Returns the length written without the terminator, 0
// on failure (last error set).
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;
KV_EXPORT DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                               char* buffer, DWORD size, va_list* arguments);
KV_EXPORT void* LocalFree(void* memory);

// HRESULT: a 32-bit signed status; negative = failure.
typedef std::int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);

constexpr int FACILITY_NULL = 0;
constexpr int FACILITY_ITF = 4;
constexpr int FACILITY_WIN32 = 7;
constexpr int SEVERITY_SUCCESS = 0;
constexpr int SEVERITY_ERROR = 1;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr int HRESULT_CODE(HRESULT hr) { return int(std::uint32_t(hr) & 0xFFFFu); }
constexpr int HRESULT_FACILITY(HRESULT hr) { return int((std::uint32_t(hr) >> 16) & 0x1FFFu); }
constexpr int HRESULT_SEVERITY(HRESULT hr) { return int((std::uint32_t(hr) >> 31) & 1u); }
constexpr HRESULT MAKE_HRESULT(int severity, int facility, int code)
{
    return HRESULT((std::uint32_t(severity) << 31) | (std::uint32_t(facility) << 16) | std::uint32_t(code & 0xFFFF));
}
// 0 stays S_OK; a value that already is an HRESULT (negative) passes unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code)
{
    return HRESULT(code) <= 0 ? HRESULT(code) : HRESULT((code & 0x0000FFFFu) | (std::uint32_t(FACILITY_WIN32) << 16) | 0x80000000u);
}
