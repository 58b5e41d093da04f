// OLE Automation dates: whole days since 1899-12-30, the time of day as the
// fraction's magnitude (so -1.25 is 1899-12-29 06:00), millisecond precision.
#include "Variant.h"

#include <cmath>

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm).
long long s_daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down; yoe then
    // stays within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Counts days from 1 March, which puts the leap day last in the year: 1 March gives 0 and 1
    // January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year became 1969, so era is 4 and doe is 135080; 584388 + 135080 - 719468
    // is 0.
    return era * 146097 + (long long)doe - 719468;
}

void s_civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365, so the last day of a leap year does
    // not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int((long long)yoe + era * 400 + (m <= 2));
}

constexpr long long kOleEpochFromUnix = -25569; // 1899-12-30 in days from 1970-01-01
constexpr double kMsPerDay = 86400000.0;
} // namespace

std::optional<DATE> KvDateFromParts(const KvDateParts& p)
{
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.hour < 0 || p.hour > 23 ||
        p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    if (p.day > kDays[p.month - 1] + (p.month == 2 && leap ? 1 : 0))
        return std::nullopt;
    const long long day = s_daysFromCivil(p.year, unsigned(p.month), unsigned(p.day)) - kOleEpochFromUnix;
    const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) / kMsPerDay;
    // Before day 0 the time is subtracted, because the fraction counts by magnitude: 1899-12-28
    // 18:00 is day -2 and time 0.75, so -2.75.
    return DATE(day >= 0 ? double(day) + time : double(day) - time);
}

std::optional<KvDateParts> KvDateToParts(DATE date)
{
    const double d = date.value;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(d >= -657434.0 && d < 2958466.0))
        return std::nullopt;
    long long day = (long long)std::trunc(d);
    // A double rarely holds a millisecond exactly, so round instead of truncating. For -1.25 the
    // day is -1 and ms is 21600000, which is 06:00.
    long long ms = std::llround(std::fabs(d - double(day)) * kMsPerDay);
    if (ms >= (long long)kMsPerDay) { // rounding reached midnight: the next calendar day
        ms -= (long long)kMsPerDay;
        ++day;
    }
    KvDateParts p{};
    s_civilFromDays(day + kOleEpochFromUnix, p.year, p.month, p.day);
    p.millisecond = int(ms % 1000);
    p.second = int(ms / 1000 % 60);
    p.minute = int(ms / 60000 % 60);
    p.hour = int(ms / 3600000);
    return p;
}

DATE KvDateFromUnixMs(double unixMs)
{
    // Floor keeps the time of day non-negative before 1970: -1 ms is day -1 plus 86399999 ms.
    const double days = std::floor(unixMs / kMsPerDay);
    const double time = (unixMs - days * kMsPerDay) / kMsPerDay;
    const double day = days - double(kOleEpochFromUnix);
    return DATE(day >= 0 ? day + time : day - time);
}

double KvDateToUnixMs(DATE date)
{
    const double d = date.value;
    const double day = std::trunc(d);
    // The magnitude undoes the sign rule for negative dates; the result is not rounded to whole
    // milliseconds.
    const double time = std::fabs(d - day);
    return (day + double(kOleEpochFromUnix)) * kMsPerDay + time * kMsPerDay;
}
