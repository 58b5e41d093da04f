/*
 * Converts between Unix times, FILETIME tick counts and calendar fields, and provides Win32 clock
 * and wait calls on top of POSIX ones. Unix times enter through _fromUnix, which clamps them to
 * the range 0 to kMaxFileTime. Calendar conversions go through a day count from 1970, moved to
 * 1601 by kDays1601To1970. Local time is UTC ticks moved by the zone offset in _shift. The BOOL
 * conversions report bad input as FALSE with ERROR_INVALID_PARAMETER and leave the output
 * untouched.
 */
#include "FileTime.h"

#include "Win32Error.h"

#include <cerrno>
#include <time.h>

namespace {

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kMsPerDay = 86400000;
// 1601-01-01 counted in days from 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;
// The largest value that still fits a signed 64-bit integer, so ticks up to here can be cast to
// int64_t without turning negative.
constexpr std::uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

FILETIME _fromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    // normalise a negative nanosecond part (timespec allows it after arithmetic)
    seconds += nanoseconds / 1000000000;
    // The remainder keeps the sign of the dividend: 5 s and -1 ns becomes 4 s and 999999999 ns.
    nanoseconds %= 1000000000;
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        --seconds;
    }
    constexpr std::int64_t kEpochSeconds = std::int64_t(kFileTimeUnixEpoch / kFileTimeTicksPerSecond);
    // A moment before 1601 would make the sum below negative and wrap as unsigned, so it becomes
    // 0.
    if (seconds < -kEpochSeconds)
        return FILETIME{0, 0};
    // Tested before multiplying, which could overflow. With >= the last, incomplete second also
    // goes to the maximum, so adding the nanosecond part cannot pass it.
    if (seconds >= std::int64_t(kMaxFileTime / kFileTimeTicksPerSecond) - kEpochSeconds)
        return fileTimeFromU64(kMaxFileTime);
    const std::uint64_t ticks = std::uint64_t(seconds + kEpochSeconds) * kFileTimeTicksPerSecond + std::uint64_t(nanoseconds / 100);
    return fileTimeFromU64(ticks);
}

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void _civilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead. With years starting in March the leap day comes last and
    // does not shift the other months. Day 0 gives 719468, era 4, doe 135080, yoe 369, doy 306 and
    // mp 10, hence 1970-01-01.
    z += 719468;
    // An era is 400 years, or 146097 days. Subtracting 146096 first makes the division round down
    // for negative z, which keeps doe in 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on span 153 days, so this linear formula finds the month, 0 being
    // March, without a table.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began the calendar year before, so
    // they add one.
    year = int(std::int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse of _civilFromDays, with the same March-based years. For 1601-01-01 the year becomes
// 1600, era 4, yoe 0 and doy 306, and the result is -134774, the negative of kDays1601To1970.
std::int64_t _daysFromCivil(int year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

bool _isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned _daysInMonth(int year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table; SystemTimeToFileTime checks that before it
    // calls.
    return month == 2 && _isLeap(year) ? 29 : kDays[month - 1];
}

// Seconds east of UTC for the local time zone at Unix time `t`.
std::int64_t _utcOffsetAt(std::time_t t)
{
    ::tzset(); // localtime_r alone keeps a time zone read earlier; TZ may have changed
    struct tm local {};
    // A time that cannot be broken down is treated as UTC.
    if (!::localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

bool _shift(std::uint64_t ticks, std::int64_t seconds, std::uint64_t& out)
{
    const std::int64_t delta = seconds * std::int64_t(kFileTimeTicksPerSecond);
    // A result before 1601 is refused here, since the unsigned sum would wrap to a huge value.
    if (delta < 0 && ticks < std::uint64_t(-delta))
        return false;
    // For a negative delta the cast wraps modulo 2^64, so the addition subtracts. out is written
    // even when the range check then fails, so callers use a temporary.
    out = ticks + std::uint64_t(delta);
    return out <= kMaxFileTime;
}

} // namespace

FILETIME fileTimeFromTimespec(const struct timespec& ts) { return _fromUnix(ts.tv_sec, ts.tv_nsec); }

FILETIME fileTimeFromStatx(const struct statx_timestamp& ts) { return _fromUnix(ts.tv_sec, ts.tv_nsec); }

FILETIME fileTimeFromTimeT(std::time_t seconds) { return _fromUnix(seconds, 0); }

std::time_t fileTimeToTimeT(const FILETIME& ft)
{
    // The mask drops the top bit, so the signed value cannot be negative.
    const std::int64_t ticks = std::int64_t(fileTimeToU64(ft) & kMaxFileTime);
    const std::int64_t unixTicks = ticks - std::int64_t(kFileTimeUnixEpoch);
    // floor division, so times before 1970 round down like the others
    std::int64_t seconds = unixTicks / std::int64_t(kFileTimeTicksPerSecond);
    // Division truncates towards zero: one tick before 1970 gives 0 with a negative remainder, and
    // this makes it -1.
    if (unixTicks % std::int64_t(kFileTimeTicksPerSecond) < 0)
        --seconds;
    return std::time_t(seconds);
}

struct timespec fileTimeToTimespec(const FILETIME& ft)
{
    const std::time_t seconds = fileTimeToTimeT(ft);
    const std::int64_t ticks = std::int64_t(fileTimeToU64(ft) & kMaxFileTime);
    // Since the seconds were rounded down, rest lies in 0 to 9999999. One tick before 1970 yields
    // -1 s and 999999900 ns.
    const std::int64_t rest = ticks - std::int64_t(kFileTimeUnixEpoch) - std::int64_t(seconds) * std::int64_t(kFileTimeTicksPerSecond);
    struct timespec ts {};
    ts.tv_sec = seconds;
    ts.tv_nsec = long(rest * 100);
    return ts;
}

void GetSystemTimeAsFileTime(LPFILETIME ft)
{
    if (!ft)
        return;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    *ft = fileTimeFromTimespec(now);
}

std::int64_t _time64(std::int64_t* out)
{
    const std::int64_t now = std::int64_t(::time(nullptr));
    if (out)
        *out = now;
    return now;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Both pointers must be valid. The whole 64-bit values are compared, as a difference would not
    // fit a LONG.
    const std::uint64_t x = fileTimeToU64(*a);
    const std::uint64_t y = fileTimeToU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

ULONGLONG GetTickCount64()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock does not jump when the system time is set, so differences measure
    // elapsed time.
    return ULONGLONG(now.tv_sec) * 1000u + ULONGLONG(now.tv_nsec / 1000000);
}

// Keeps the low 32 bits, so it starts again at 0 after about 49.7 days; an unsigned difference of
// two readings survives one wrap.
DWORD GetTickCount() { return DWORD(GetTickCount64()); }

void Sleep(DWORD milliseconds)
{
    // Serves as request and remainder: nanosleep writes the unslept time back, and the retry waits
    // only for that.
    struct timespec left {};
    left.tv_sec = time_t(milliseconds / 1000);
    left.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // a signal must not cut the wait short
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st || fileTimeToU64(*ft) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Ticks below a millisecond are dropped, so a round trip through SYSTEMTIME can lose up to
    // 9999 ticks.
    const std::int64_t ms = std::int64_t(fileTimeToU64(*ft)) / kTicksPerMs;
    const std::int64_t days = ms / kMsPerDay;
    std::int64_t inDay = ms % kMsPerDay;
    int year;
    unsigned month, day;
    _civilFromDays(days - kDays1601To1970, year, month, day);
    st->wYear = WORD(year);
    st->wMonth = WORD(month);
    st->wDay = WORD(day);
    // Sunday is 0, so day 0 must give 1.
    st->wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = WORD(inDay / 3600000);
    inDay %= 3600000;
    st->wMinute = WORD(inDay / 60000);
    inDay %= 60000;
    st->wSecond = WORD(inDay / 1000);
    st->wMilliseconds = WORD(inDay % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    // The month is checked before _daysInMonth indexes with it. wDayOfWeek is ignored. Year 30827
    // is the last that fits completely below kMaxFileTime.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1
        || st->wDay > _daysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59
        || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t days = _daysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
    const std::int64_t ms = days * kMsPerDay + std::int64_t(st->wHour) * 3600000 + std::int64_t(st->wMinute) * 60000
        + std::int64_t(st->wSecond) * 1000 + st->wMilliseconds;
    *ft = fileTimeFromU64(std::uint64_t(ms * kTicksPerMs));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local)
{
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t shifted = 0;
    // The offset is the one in force at the converted moment, not now, so a summer date keeps
    // summer time in winter.
    if (!_shift(fileTimeToU64(*utc), _utcOffsetAt(fileTimeToTimeT(*utc)), shifted)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local = fileTimeFromU64(shifted);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc)
{
    if (!local || !utc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset depends on the UTC moment we are looking for: guess with the
    // offset at the local value read as UTC, then correct once with the offset
    // at the guess (enough for every zone rule change of a few hours).
    const std::uint64_t ticks = fileTimeToU64(*local);
    const std::time_t asUtc = fileTimeToTimeT(*local);
    std::int64_t offset = _utcOffsetAt(asUtc);
    // Example: a zone goes from +1 h to +2 h at 01:00 UTC. Local 01:30 read as UTC gives +2 h, the
    // guess is 23:30 the day before, where +1 h holds, and the result is 00:30 UTC.
    offset = _utcOffsetAt(std::time_t(asUtc - offset));
    std::uint64_t shifted = 0;
    if (!_shift(ticks, -offset, shifted)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *utc = fileTimeFromU64(shifted);
    return TRUE;
}

void GetSystemTime(LPSYSTEMTIME st)
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    // A null st is rejected there, so nothing is written and only the last error tells.
    FileTimeToSystemTime(&now, st);
}

void GetLocalTime(LPSYSTEMTIME st)
{
    FILETIME now {}, local {};
    GetSystemTimeAsFileTime(&now);
    // When the shift leaves the valid range, the UTC time is reported instead.
    if (!FileTimeToLocalFileTime(&now, &local))
        local = now;
    FileTimeToSystemTime(&local, st);
}
