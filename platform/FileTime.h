// FileTime: Win32 time values. FILETIME counts 100 ns since 1601-01-01 UTC;
// conversions from the kernel's time stamps, the system clock, tick counts on
// CLOCK_MONOTONIC and SYSTEMTIME (broken-down time). Any thread.
// Local-time conversions use the time zone rules in force at the converted
// moment (summer time included), not today's offset, so a stored time shows the
// same clock time all year.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth; // 1..12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000ull;

constexpr std::uint64_t fileTimeToU64(const FILETIME& ft)
{
    return (std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
constexpr FILETIME fileTimeFromU64(std::uint64_t ticks)
{
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

// From Unix time; moments before 1601 give 0.
KV_EXPORT FILETIME fileTimeFromTimespec(const struct timespec& ts);
KV_EXPORT FILETIME fileTimeFromStatx(const struct statx_timestamp& ts);
KV_EXPORT FILETIME fileTimeFromTimeT(std::time_t seconds);
// To Unix time: whole seconds (rounded down) and the exact timespec.
KV_EXPORT std::time_t fileTimeToTimeT(const FILETIME& ft);
KV_EXPORT struct timespec fileTimeToTimespec(const FILETIME& ft);

KV_EXPORT void GetSystemTimeAsFileTime(LPFILETIME ft);
KV_EXPORT std::int64_t _time64(std::int64_t* out);
KV_EXPORT LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Milliseconds on CLOCK_MONOTONIC: wraps after 49.7 days, so compare with
// unsigned differences (now - then); use the 64-bit form for long intervals.
KV_EXPORT DWORD GetTickCount();
KV_EXPORT ULONGLONG GetTickCount64();
KV_EXPORT void Sleep(DWORD milliseconds);

// Broken-down time. FileTimeToSystemTime fails for values above 0x7FFF...;
// SystemTimeToFileTime checks every field (years 1601..30827) and ignores
// wDayOfWeek. Failures answer FALSE with ERROR_INVALID_PARAMETER.
KV_EXPORT BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
KV_EXPORT BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
KV_EXPORT BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
KV_EXPORT BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
KV_EXPORT void GetSystemTime(LPSYSTEMTIME st);
KV_EXPORT void GetLocalTime(LPSYSTEMTIME st);
