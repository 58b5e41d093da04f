/*
 * Checks how VARIANT values convert, copy and are freed, and how dates and one-dimensional
 * SAFEARRAYs behave. Most conversions are tables of Case rows: runCases passes each row to
 * VariantChangeType and compares the result with a short text made by describe, such as "I4:42".
 * The remaining tests work on single values where ownership matters, since a variant frees the
 * string or array it holds. One test switches the process to a decimal-comma locale and puts it
 * back, because conversions must not depend on it.
 */
#include <com/ComPtr.h>

#include "ScratchFolder.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// printf's "%.<precision>g", but the same under every locale.
std::string general(double value, int precision)
{
    // Room enough for the longest result at 17 digits, sign and exponent included. to_chars writes
    // no terminator, so the string is built from the end pointer.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr;
    return std::string(text, end);
}

// "I4:42", "BSTR:text", "BOOL:-1", ... for readable expectations.
std::string describe(const VARIANT& v)
{
    // The type is part of the text, so a right number under a wrong type still fails. Types
    // without a case print their number alone: an I4 by reference would read "vt16387".
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_UI4: return "UI4:" + std::to_string(v.ulVal);
    case VT_UI8: return "UI8:" + std::to_string(v.ullVal);
    // Shows the stored number rather than true or false, so a 1 in place of -1 is noticed.
    case VT_BOOL: return "BOOL:" + std::to_string(short(v.boolVal));
    case VT_R4: return "R4:" + general(double(v.fltVal), 9);
    // 17 significant digits tell any two doubles apart, as 9 do for floats. This is why 1.2345
    // appears as 1.2344999999999999 in the expectations.
    case VT_R8: return "R8:" + general(v.dblVal, 17);
    case VT_DATE: return "DATE:" + general(double(v.date), 17);
    // The raw count of ten-thousandths: 1.2345 reads "CY:12345".
    case VT_CY: return "CY:" + std::to_string(v.cyVal.int64);
    case VT_BSTR: return "BSTR:" + KvBstrToUtf8(v.bstrVal);
    default: return "vt" + std::to_string(v.vt);
    }
}

// One conversion and its expected outcome; want is not looked at when hr is a failure.
struct Case {
    CComVariant from;
    VARTYPE to;
    HRESULT hr;
    const char* want; // describe() of the result when hr is S_OK
};

void runCases(const std::vector<Case>& cases, USHORT flags = 0)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.from) + " -> vt" + std::to_string(c.to));
        // New for each row, so it starts as VT_EMPTY and the check after a failure can tell that
        // nothing was written.
        CComVariant out;
        EXPECT_EQ(VariantChangeType(&out, &c.from, flags, c.to), c.hr);
        if (c.hr == S_OK)
            EXPECT_EQ(describe(out), c.want);
        else
            EXPECT_EQ(out.vt, VT_EMPTY); // a failed conversion leaves the target as it was
    }
}

TEST(ComVariant, NumbersAndStrings)
{
    // Doubles are written with 15 significant digits, so 1/3 ends after fifteen threes. Integers
    // must not pass through a double: 9007199254740993 is 2^53 + 1, which a double cannot hold.
    // Text may have blanks around it but none inside. The two errors differ: "12abc" is not a
    // number and gives a type mismatch, while "99999999999" is a number too large for VT_I4 and
    // gives an overflow. "inf" and "nan" do not count as numbers, and negative zero loses its
    // sign.
    runCases({
        {CComVariant(5), VT_BSTR, S_OK, "BSTR:5"},
        {CComVariant(-12), VT_BSTR, S_OK, "BSTR:-12"},
        {CComVariant(1.5), VT_BSTR, S_OK, "BSTR:1.5"},
        {CComVariant(0.1), VT_BSTR, S_OK, "BSTR:0.1"},
        {CComVariant(1.0 / 3.0), VT_BSTR, S_OK, "BSTR:0.333333333333333"},
        {CComVariant(1e20), VT_BSTR, S_OK, "BSTR:1E+20"},
        {CComVariant(-2.25), VT_BSTR, S_OK, "BSTR:-2.25"},
        {CComVariant((long long)9007199254740993LL), VT_BSTR, S_OK, "BSTR:9007199254740993"},
        {CComVariant(" 42 "), VT_I4, S_OK, "I4:42"},
        {CComVariant("+7"), VT_I2, S_OK, "I2:7"},
        {CComVariant("1.5"), VT_R8, S_OK, "R8:1.5"},
        {CComVariant("-1e3"), VT_R8, S_OK, "R8:-1000"},
        {CComVariant("2.5"), VT_I4, S_OK, "I4:2"},  // half to even
        {CComVariant("3.5"), VT_I4, S_OK, "I4:4"},
        {CComVariant("9223372036854775807"), VT_I8, S_OK, "I8:9223372036854775807"},
        {CComVariant("18446744073709551615"), VT_UI8, S_OK, "UI8:18446744073709551615"},
        {CComVariant("1,5"), VT_R8, DISP_E_TYPEMISMATCH, ""}, // no locale: "," is not a decimal point
        {CComVariant("1 000"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {CComVariant(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("abc"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("12abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("99999999999"), VT_I4, DISP_E_OVERFLOW, ""},
        {CComVariant("-1"), VT_UI1, DISP_E_OVERFLOW, ""},
        {CComVariant("1e999"), VT_R8, DISP_E_OVERFLOW, ""},
        {CComVariant("inf"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("nan"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {CComVariant(-0.0), VT_BSTR, S_OK, "BSTR:0"},
    });
}

// Builds a currency value from its raw count: units of 1/10000, so 25000 stands for 2.5.
CComVariant currency(long long units)
{
    CComVariant v;
    v.vt = VT_CY;
    v.cyVal.int64 = units;
    return v;
}

TEST(ComVariant, Currency)
{
    // Conversion to currency multiplies by 10000 and rounds to the nearest unit: 0.00004 gives 0.4
    // and so 0, -0.00006 gives -0.6 and so -1. 1e15 would need 1e19 units, more than the 64-bit
    // count can hold. On the way back trailing zeros are dropped, and 25000 units, or 2.5, become
    // the integer 2 by rounding half to even. A single unit is not zero and so is true.
    runCases({
        {CComVariant("1.2345"), VT_CY, S_OK, "CY:12345"},
        {CComVariant("-922337203685477"), VT_CY, S_OK, "CY:-9223372036854770000"},
        {CComVariant(7), VT_CY, S_OK, "CY:70000"},
        {CComVariant(0.00004), VT_CY, S_OK, "CY:0"}, // to the nearest unit
        {CComVariant(-0.00006), VT_CY, S_OK, "CY:-1"},
        {CComVariant(1e15), VT_CY, DISP_E_OVERFLOW, ""},
        {currency(12345), VT_BSTR, S_OK, "BSTR:1.2345"},
        {currency(-5000), VT_BSTR, S_OK, "BSTR:-0.5"},
        {currency(30000), VT_BSTR, S_OK, "BSTR:3"},
        {currency(INT64_MIN), VT_BSTR, S_OK, "BSTR:-922337203685477.5808"},
        {currency(25000), VT_I4, S_OK, "I4:2"},
        {currency(12345), VT_R8, S_OK, "R8:1.2344999999999999"},
        {currency(1), VT_BOOL, S_OK, "BOOL:-1"},
    });
}

TEST(ComVariant, IntegerRangesAndRounding)
{
    // Halves go to the even neighbour on both sides of zero: 2.5 gives 2 and -3.5 gives -4. A
    // value outside the target's range is refused, never wrapped or cut: 40000 exceeds the 32767
    // of VT_I2, and 2^63 is one more than VT_I8 holds. The limit applies to VT_R4 too, which
    // cannot reach 1e300.
    runCases({
        {CComVariant(2.5), VT_I4, S_OK, "I4:2"},
        {CComVariant(-2.5), VT_I4, S_OK, "I4:-2"},
        {CComVariant(-3.5), VT_I4, S_OK, "I4:-4"},
        {CComVariant(2.4999), VT_I2, S_OK, "I2:2"},
        {CComVariant(3e9), VT_I4, DISP_E_OVERFLOW, ""},
        {CComVariant(3e9), VT_I8, S_OK, "I8:3000000000"},
        {CComVariant(300), VT_UI1, DISP_E_OVERFLOW, ""},
        {CComVariant(255), VT_UI1, S_OK, "UI1:255"},
        {CComVariant(-1), VT_UI4, DISP_E_OVERFLOW, ""},
        {CComVariant(40000), VT_I2, DISP_E_OVERFLOW, ""},
        {CComVariant((unsigned long long)1 << 63), VT_I8, DISP_E_OVERFLOW, ""},
        {CComVariant(7), VT_R4, S_OK, "R4:7"},
        {CComVariant(1e300), VT_R4, DISP_E_OVERFLOW, ""},
    });
}

TEST(ComVariant, BooleansAreMinusOneAndZero)
{
    // A number is true when it is not zero, tested before any rounding: 0.25 is true although it
    // would round to the integer 0. Text may be "true" or "false" in any case shown here, or a
    // number; "yes" is neither. In the other direction true becomes -1, also as text and as a
    // double.
    runCases({
        {CComVariant(true), VT_I4, S_OK, "I4:-1"},
        {CComVariant(false), VT_I4, S_OK, "I4:0"},
        {CComVariant(true), VT_BSTR, S_OK, "BSTR:-1"},
        {CComVariant(false), VT_BSTR, S_OK, "BSTR:0"},
        {CComVariant(2), VT_BOOL, S_OK, "BOOL:-1"},
        {CComVariant(0.0), VT_BOOL, S_OK, "BOOL:0"},
        {CComVariant(0.25), VT_BOOL, S_OK, "BOOL:-1"},
        {CComVariant("TRUE"), VT_BOOL, S_OK, "BOOL:-1"},
        {CComVariant(" false "), VT_BOOL, S_OK, "BOOL:0"},
        {CComVariant("0"), VT_BOOL, S_OK, "BOOL:0"},
        {CComVariant("-1"), VT_BOOL, S_OK, "BOOL:-1"},
        {CComVariant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {CComVariant(true), VT_R8, S_OK, "R8:-1"},
    });
    // With VARIANT_ALPHABOOL the text is a word instead of a number.
    runCases({{CComVariant(true), VT_BSTR, S_OK, "BSTR:True"}, {CComVariant(false), VT_BSTR, S_OK, "BSTR:False"}},
             VARIANT_ALPHABOOL);
    // a VARIANT_BOOL of 1 (a careless "true") still reads as true and comes out as -1
    CComVariant one;
    // Set by hand, because the constructor used elsewhere turns true into -1.
    one.vt = VT_BOOL;
    one.boolVal = VARIANT_BOOL(short(1));
    CComVariant out;
    ASSERT_EQ(VariantChangeType(&out, &one, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, -1);
}

TEST(ComVariant, EmptyAndNull)
{
    CComVariant null;
    null.vt = VT_NULL;
    // Empty acts as a default and becomes 0, an empty string or false. Null has no such value:
    // converting it to a number or a string is an error, and it converts to VT_NULL alone among
    // these targets.
    runCases({
        {CComVariant(), VT_I4, S_OK, "I4:0"},
        {CComVariant(), VT_BSTR, S_OK, "BSTR:"},
        {CComVariant(), VT_BOOL, S_OK, "BOOL:0"},
        {null, VT_I4, DISP_E_TYPEMISMATCH, ""},
        {null, VT_BSTR, DISP_E_TYPEMISMATCH, ""},
        {null, VT_NULL, S_OK, "NULL"},
        {CComVariant(3), VT_EMPTY, S_OK, "EMPTY"},
    });
}

TEST(ComVariant, Dates)
{
    // A date counts days from 1899-12-30, with the time of day as the fraction: 13:45:10 is 49510
    // of 86400 seconds, or 0.573032. As text, a whole day prints no time, and a fraction on day 0
    // prints no date: 0.75 gives 18:00:00. Below zero the fraction still runs forward, so -1.25 is
    // 06:00 on the 29th. 3e6 lies beyond the year 9999, and days or months that do not exist are
    // refused.
    runCases({
        {CComVariant("2024-05-17 13:45:10"), VT_DATE, S_OK, "DATE:45429.57303240741"},
        {CComVariant("2024-05-17T13:45:10"), VT_DATE, S_OK, "DATE:45429.57303240741"},
        {CComVariant("1899-12-30"), VT_DATE, S_OK, "DATE:0"},
        {CComVariant("12:00"), VT_DATE, S_OK, "DATE:0.5"},
        {CComVariant(DATE(0.0)), VT_BSTR, S_OK, "BSTR:1899-12-30"},
        {CComVariant(DATE(2.5)), VT_BSTR, S_OK, "BSTR:1900-01-01 12:00:00"},
        {CComVariant(DATE(0.75)), VT_BSTR, S_OK, "BSTR:18:00:00"},
        {CComVariant(DATE(-1.25)), VT_BSTR, S_OK, "BSTR:1899-12-29 06:00:00"},
        {CComVariant(DATE(45429.5)), VT_R8, S_OK, "R8:45429.5"},
        {CComVariant(36526.0), VT_DATE, S_OK, "DATE:36526"},
        {CComVariant(3e6), VT_DATE, DISP_E_OVERFLOW, ""},
        {CComVariant("2023-02-29"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("2024-13-01"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
        {CComVariant("25:00"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
    });
    // what comes out reads back as the same date
    CComVariant date(DATE(45429.57303240741)), text, back;
    ASSERT_EQ(VariantChangeType(&text, &date, 0, VT_BSTR), S_OK);
    EXPECT_EQ(describe(text), "BSTR:2024-05-17 13:45:10");
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_DATE), S_OK);
    // The text carries whole seconds and the date literal is rounded, so a small tolerance is
    // allowed; 1e-8 of a day is just under a millisecond.
    EXPECT_NEAR(double(back.date), double(date.date), 1e-8);
}

TEST(ComVariant, DateParts)
{
    struct DateCase {
        KvDateParts parts;
        double value;
    };
    // Includes both ends of the range, the years 100 and 9999, a leap day with a time, and a
    // negative date with a fraction, where -1.25 means day -1 plus a quarter.
    const DateCase cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},          {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
        {{2000, 2, 29, 12, 0, 0, 0}, 36585.5},    {{100, 1, 1, 0, 0, 0, 0}, -657434.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.value);
        const auto date = KvDateFromParts(c.parts);
        // Stops here on an empty optional, which the next line would otherwise dereference.
        ASSERT_TRUE(date);
        EXPECT_DOUBLE_EQ(double(*date), c.value);
        const auto parts = KvDateToParts(*date);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->year, c.parts.year);
        EXPECT_EQ(parts->month, c.parts.month);
        EXPECT_EQ(parts->day, c.parts.day);
        EXPECT_EQ(parts->hour, c.parts.hour);
    }
    EXPECT_FALSE(KvDateFromParts({1900, 2, 29, 0, 0, 0, 0})); // 1900 is no leap year
    // One day before the earliest date accepted, the first day of the year 100.
    EXPECT_FALSE(KvDateFromParts({99, 12, 31, 0, 0, 0, 0}));
    EXPECT_FALSE(KvDateToParts(DATE(3e6)));
    // a time that rounds up to midnight moves to the next day
    const auto nearMidnight = KvDateToParts(DATE(1.0 - 1e-10));
    ASSERT_TRUE(nearMidnight);
    // 1e-10 of a day is about 9 microseconds, so the time rounds up to 24:00 and becomes 00:00 on
    // 1899-12-31.
    EXPECT_EQ(nearMidnight->day, 31);
    EXPECT_EQ(nearMidnight->hour, 0);

    // 25569 is the day number of 1970-01-01, where Unix time starts.
    EXPECT_DOUBLE_EQ(double(KvDateFromUnixMs(0)), 25569.0);
    EXPECT_DOUBLE_EQ(KvDateToUnixMs(DATE(25569.5)), 43200000.0);
    // before 1899-12-30 the fraction still counts forward from the day's midnight
    EXPECT_DOUBLE_EQ(KvDateToUnixMs(DATE(-1.25)), (-25570.0 + 0.25) * 86400000.0);
    EXPECT_DOUBLE_EQ(double(KvDateFromUnixMs((-25570.0 + 0.25) * 86400000.0)), -1.25);
}

// Sets LC_NUMERIC to a locale with a decimal comma: an installed one, else one
// made at run time from the system's locale sources into folder (LOCPATH).
// False when neither is possible.
bool useDecimalCommaLocale(const std::string& folder)
{
    // setlocale answers null and changes nothing when the locale is not installed, so the names
    // can be tried in turn.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE"))
        return true;
    // The folder carries the locale's name, since that is what setlocale looks for below LOCPATH.
    std::string target = folder + "/de_DE.UTF-8";
    // Held in strings because argv takes pointers to writable characters.
    std::string program = "localedef", input = "-i", source = "de_DE", charmapFlag = "-f", charmap = "UTF-8";
    char* argv[] = {program.data(), input.data(), source.data(), charmapFlag.data(), charmap.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // 1: warnings only, the locale was written all the same
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    // Tried again now that LOCPATH leads to the new locale.
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(ComVariant, ConversionIgnoresTheLocale)
{
    ScratchFolder folder;
    ASSERT_TRUE(useDecimalCommaLocale(folder.path())) << "no decimal-comma locale, and localedef could not make one";
    // Without a decimal comma in force the conversions below would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    struct Case { CComVariant from; VARTYPE to; const char* want; };
    const Case kCases[] = {{CComVariant(1.5), VT_BSTR, "BSTR:1.5"}, {CComVariant(-1234.25), VT_BSTR, "BSTR:-1234.25"},
                           {CComVariant("2.25"), VT_R8, "R8:2.25"}, {CComVariant("0.5"), VT_R4, "R4:0.5"}};
    // Results are gathered first and checked after the locale is restored. Nothing in between can
    // leave the test early, so a failed expectation does not carry the comma into later tests.
    std::vector<CComVariant> converted(std::size(kCases));
    std::vector<HRESULT> results;
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        results.push_back(VariantChangeType(&converted[i], &kCases[i].from, 0, kCases[i].to));
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].want);
        EXPECT_EQ(results[i], S_OK);
        EXPECT_EQ(describe(converted[i]), kCases[i].want);
    }
}

TEST(ComVariant, InPlaceByRefAndCopies)
{
    // in place: the string is replaced and freed (the sanitizer sees a leak otherwise)
    CComVariant v("17");
    // Source and target are the same variant, so the text must be read before the target is
    // cleared.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(describe(v), "I4:17");

    LONG number = 33;
    // A plain VARIANT: it borrows the address of number and has nothing to free.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &number;
    CComVariant text;
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(describe(text), "BSTR:33");
    // A reference can be a source but not a target type.
    EXPECT_EQ(VariantChangeType(&text, &ref, 0, VT_BYREF | VT_I4), DISP_E_TYPEMISMATCH);

    CComVariant indirect;
    // Follows the reference and stores the number itself, whereas VariantCopy below keeps the
    // pointer.
    ASSERT_EQ(VariantCopyInd(&indirect, &ref), S_OK);
    EXPECT_EQ(describe(indirect), "I4:33");
    CComVariant shallow;
    ASSERT_EQ(VariantCopy(&shallow, &ref), S_OK);
    EXPECT_EQ(shallow.plVal, &number);

    CComVariant original("text");
    CComVariant copy(original);
    // Each variant frees its own string, so a shared pointer would be freed twice.
    EXPECT_NE(copy.bstrVal, original.bstrVal);
    EXPECT_EQ(describe(copy), "BSTR:text");

    VARIANT bad;
    VariantInit(&bad);
    // Not a valid type. The variant is again a plain one, so no destructor tries to clear it.
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&copy, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
}

TEST(ComVariant, SafeArrayOfStrings)
{
    // Lower bound 1 and three elements: the valid indexes are 1, 2 and 3.
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    LONG lo = 0, hi = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    // Dimensions count from 1, and a vector has just one.
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), DISP_E_BADINDEX);

    CComBSTR second(u"second");
    LONG index = 2;
    // For strings the BSTR itself is passed, not its address; reading an element takes the address
    // of a BSTR.
    EXPECT_EQ(SafeArrayPutElement(a, &index, second.m_str), S_OK);
    BSTR got = nullptr;
    EXPECT_EQ(SafeArrayGetElement(a, &index, &got), S_OK);
    EXPECT_EQ(KvBstrView(got), u"second");
    EXPECT_NE(got, second.m_str); // copies in and out
    SysFreeString(got);
    // 4 and, further down, 0 are the nearest indexes outside the bounds on either side.
    index = 4;
    EXPECT_EQ(SafeArrayGetElement(a, &index, &got), DISP_E_BADINDEX);
    index = 0;
    EXPECT_EQ(SafeArrayPutElement(a, &index, second.m_str), DISP_E_BADINDEX);

    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(a, &data), S_OK);
    // The raw data starts at 0 whatever the lower bound is: index 2 minus bound 1 is position 1.
    EXPECT_EQ(KvBstrView(static_cast<BSTR*>(data)[1]), u"second");
    // Refused while the data is being accessed. The array stays valid, and the access must end
    // before anything can free it.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);

    // the variant owns the array and frees it with its strings
    CComVariant holder;
    holder.vt = VT_ARRAY | VT_BSTR;
    // From here on holder owns the array, so there is no SafeArrayDestroy for it below.
    holder.parray = a;
    CComVariant copy(holder);
    // The copy gets an array of its own, which keeps both destructors from freeing the same one.
    EXPECT_NE(copy.parray, a);
    index = 2;
    EXPECT_EQ(SafeArrayGetElement(copy.parray, &index, &got), S_OK);
    EXPECT_EQ(KvBstrView(got), u"second");
    SysFreeString(got);
}

TEST(ComVariant, SafeArrayOfVariantsAndBytes)
{
    SAFEARRAY* v = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_NE(v, nullptr);
    CComVariant text("x"), number(5);
    LONG i = 0;
    // Variant elements are passed by address, unlike the strings above.
    EXPECT_EQ(SafeArrayPutElement(v, &i, &text), S_OK);
    i = 1;
    EXPECT_EQ(SafeArrayPutElement(v, &i, &number), S_OK);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(v, &copy), S_OK);
    // The original goes first, so reading "x" afterwards shows that the copy has its own string.
    EXPECT_EQ(SafeArrayDestroy(v), S_OK);
    CComVariant out;
    i = 0;
    EXPECT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
    EXPECT_EQ(describe(out), "BSTR:x");
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SafeArrayGetElemsize(bytes), 1u);
    BYTE b = 0xAB;
    i = 2;
    EXPECT_EQ(SafeArrayPutElement(bytes, &i, &b), S_OK);
    VARTYPE type = 0;
    EXPECT_EQ(SafeArrayGetVartype(bytes, &type), S_OK);
    EXPECT_EQ(type, VT_UI1);
    // With lower bound 0, index and position agree.
    EXPECT_EQ(static_cast<BYTE*>(bytes->pvData)[2], 0xAB);
    EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);

    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 2), nullptr); // not one of the supported element types
    // Each entry gives the number of elements and then the lower bound: two dimensions of two
    // elements, both from 0.
    const SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, two), nullptr); // one dimension only
}

} // namespace
