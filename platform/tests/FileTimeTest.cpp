/*
 * Checks conversions between Unix times, 64-bit tick counts, FILETIME and SYSTEMTIME, together
 * with the clock and tick-count calls. A tick is 100 ns counted from 1601, and kFileTimeUnixEpoch
 * is the tick count of 1970. Most tests go through fileTimeToU64 or fileTimeFromU64, so that a
 * FILETIME's two halves can be compared as one number. Conversions are run in both directions
 * where possible, and the local-time test sets TZ itself so that its result does not depend on the
 * machine.
 */
#include <FileTime.h>
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

TEST(FileTime, UnixConversions)
{
    struct Case {
        const char* label;
        std::int64_t seconds;
        long nanoseconds;
        std::uint64_t ticks;
    };
    // A second is 10000000 ticks, so 1.5 s adds 15000000, and 199 ns holds one whole tick with 99
    // ns dropped. The 1601 row lands on 0; one second earlier would be negative, which the
    // unsigned count cannot hold, so it stays at 0. The last row exceeds a signed 32-bit second
    // count.
    const Case cases[] = {
        {"Unix epoch", 0, 0, kFileTimeUnixEpoch},
        {"sub-tick nanoseconds are cut", 0, 199, kFileTimeUnixEpoch + 1},
        {"one second", 1, 500000000, kFileTimeUnixEpoch + 15000000},
        {"before 1970", -1, 0, kFileTimeUnixEpoch - 10000000},
        {"1601 itself", -11644473600LL, 0, 0},
        {"before 1601 clamps", -11644473601LL, 0, 0},
        {"2038 and later", 4102444800LL, 0, kFileTimeUnixEpoch + 4102444800ull * 10000000ull},
    };
    // Each row runs through both the timespec and the statx form, which must agree to the tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        struct timespec ts {};
        ts.tv_sec = time_t(c.seconds);
        ts.tv_nsec = c.nanoseconds;
        EXPECT_EQ(fileTimeToU64(fileTimeFromTimespec(ts)), c.ticks);
        struct statx_timestamp sx {};
        sx.tv_sec = c.seconds;
        sx.tv_nsec = std::uint32_t(c.nanoseconds);
        EXPECT_EQ(fileTimeToU64(fileTimeFromStatx(sx)), c.ticks);
    }
    EXPECT_EQ(fileTimeToTimeT(fileTimeFromTimeT(1700000000)), 1700000000);
    // One tick before 1970 is -0.0000001 s. Cutting towards zero would give 0, the same second as
    // the epoch itself.
    EXPECT_EQ(fileTimeToTimeT(fileTimeFromU64(kFileTimeUnixEpoch - 1)), -1) << "rounds down before 1970";
    const timespec back = fileTimeToTimespec(fileTimeFromU64(kFileTimeUnixEpoch - 1));
    // The nanosecond part stays non-negative, so -100 ns is written as -1 s plus 999999900 ns.
    EXPECT_EQ(back.tv_sec, -1);
    EXPECT_EQ(back.tv_nsec, 999999900);

    const FILETIME parts = fileTimeFromU64(0x0123456789ABCDEFull);
    EXPECT_EQ(parts.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(parts.dwLowDateTime, 0x89ABCDEFu);
}

TEST(FileTime, FileModificationTimeMatchesSystemClock)
{
    ScratchFolder dir;
    ScratchFolder::writeFile(dir / "f", "x");
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, (dir / "f").c_str(), 0, STATX_MTIME, &sx), 0);
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    const FILETIME mtime = fileTimeFromStatx(sx.stx_mtime);
    // the file was written just now: within a minute of the clock
    const std::int64_t diff = std::int64_t(fileTimeToU64(now)) - std::int64_t(fileTimeToU64(mtime));
    // The difference is signed and taken as an absolute value, since the file's time may lie on
    // either side of the clock reading.
    EXPECT_LT(diff > 0 ? diff : -diff, 60 * std::int64_t(kFileTimeTicksPerSecond));
    std::int64_t t = 0;
    // _time64 both stores and returns the time, and the two must match.
    EXPECT_EQ(_time64(&t), t);
    EXPECT_LT(std::abs(t - fileTimeToTimeT(now)), 60);
}

TEST(FileTime, TickCountsAreMonotonicAndAgree)
{
    const ULONGLONG a64 = GetTickCount64();
    const DWORD a = GetTickCount();
    Sleep(20);
    const ULONGLONG b64 = GetTickCount64();
    const DWORD b = GetTickCount();
    EXPECT_GE(b64 - a64, 20u);
    // The cast keeps the subtraction modulo 2^32, so it holds even if the count wraps during the
    // sleep.
    EXPECT_GE(DWORD(b - a), 20u);
    EXPECT_EQ(DWORD(b64), b) << "the 32-bit count is the low half of the 64-bit one (same millisecond here)";
    // an interval across the 32-bit wrap still comes out right with unsigned arithmetic
    const DWORD before = 0xFFFFFFF0u, after = 0x10u;
    // 0x10 steps lead up to the wrap and 0x10 follow it, giving 0x20, although the later count is
    // the smaller number.
    EXPECT_EQ(DWORD(after - before), 0x20u);
}

TEST(FileTime, SystemTimeRoundTrip)
{
    struct Case {
        SYSTEMTIME st;
        std::uint64_t ticks;
    };
    // Fields are year, month, weekday, day, then the time, with Sunday as 0. The expected ticks
    // are Unix milliseconds times 10000 above the epoch: 951868799 s is the last second of 29
    // February 2000. The first and last rows are the ends of the accepted range.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, kFileTimeUnixEpoch},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, kFileTimeUnixEpoch + (951868799ull * 1000 + 999) * 10000},
        {{2026, 12, 1, 21, 10, 30, 5, 250}, kFileTimeUnixEpoch + (1797849005ull * 1000 + 250) * 10000},
        {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft {};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(fileTimeToU64(ft), c.ticks);
        SYSTEMTIME back {};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        // The weekday coming back is worked out from the date, so this also checks the calendar
        // arithmetic.
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
}

TEST(FileTime, InvalidSystemTimesAreRefused)
{
    // Each entry breaks one rule: a year outside 1601 to 30827, a month, day or time field out of
    // range, or 29 February in a common year. 1900 is one of those, being divisible by 100 but not
    // by 400.
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0},
        {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 0, 0, 1, 0, 0, 0, 0},  {2024, 4, 0, 31, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0},
        {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000}, {30828, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& st : bad) {
        SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay);
        FILETIME ft {};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // 2000 is divisible by 400 and so has a 29 February. The weekday given is 0 although that day
    // was a Tuesday, so a wrong weekday is no reason to refuse.
    const SYSTEMTIME leap {2000, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft {};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
    // Tick counts with the top bit set are refused.
    const FILETIME tooBig = fileTimeFromU64(0x8000000000000000ull);
    SYSTEMTIME st {};
    EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
}

TEST(FileTime, LocalTimeFollowsTheZoneRulesOfTheMoment)
{
    // a POSIX rule string needs no zone database: UTC+1, summer time UTC+2
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        SYSTEMTIME utc;
        WORD localHour;
    };
    // The offset comes from the date being converted, not from today's: noon UTC becomes 13 in
    // January and 14 in July, whenever the test runs.
    const Case cases[] = {
        {{2026, 1, 0, 15, 12, 0, 0, 0}, 13}, // winter
        {{2026, 7, 0, 15, 12, 0, 0, 0}, 14}, // summer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc.wMonth);
        FILETIME utc {}, local {}, back {};
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME st {};
        ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
        EXPECT_EQ(st.wHour, c.localHour);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(fileTimeToU64(back), fileTimeToU64(utc));
    }
    FILETIME zero = fileTimeFromU64(0), out {};
    // POSIX offsets count westward, so -5 means five hours east of UTC. Local tick 0 is then 19:00
    // on 31 December 1600 in UTC, which has no tick count.
    ScopedEnv east("TZ", "XYZ-5");
    EXPECT_FALSE(LocalFileTimeToFileTime(&zero, &out)) << "before 1601 in UTC";
}

TEST(FileTime, CompareFileTime)
{
    // The larger value has a low half of 0 against 5, so a comparison that looked at the low
    // halves first would get the order wrong.
    const FILETIME a = fileTimeFromU64(5), b = fileTimeFromU64(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

} // namespace
