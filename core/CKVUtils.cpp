// CKVUtils: path, number-text and cluster helpers (see CKVUtils.h).
#include "CKVUtils.h"

#include <PathRules.h>
#include <Volumes.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Owner: CKVUtils::setNumberLocale / numberLocale. Unset means the default QLocale.
std::mutex s_localeMutex;
std::optional<QLocale> s_numberLocale;

// The cut counts UTF-16 units before the conversion, so the result can have more bytes than
// characters: a narrow no-break space is one character but three bytes.
std::string s_utf8Left(const QString& text, int characters)
{
    return text.left(characters).toStdString();
}

bool s_isSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Finds the NegativeOrder code by formatting -1.5 and looking where the sign lands. "-1.5" gives
// 1, "- 1.5" gives 2, "1.5-" gives 3 and "1.5 -" gives 4; a sample that fits no pattern falls back
// to 1.
UINT s_negativeOrderOf(const QLocale& locale)
{
    const QString sample = locale.toString(-1.5, 'f', 1);
    const QString sign = locale.negativeSign();
    if (sample.startsWith(QLatin1Char('(')))
        return 0;
    if (!sign.isEmpty() && sample.startsWith(sign))
        return sample.size() > sign.size() && s_isSpace(sample.at(sign.size())) ? 2 : 1;
    if (!sign.isEmpty() && sample.endsWith(sign)) {
        // Index of the character just before a trailing sign: "1.5 -" has 5 characters and a sign
        // of 1, so index 3, the space.
        const auto before = sample.size() - sign.size() - 1;
        return before >= 0 && s_isSpace(sample.at(before)) ? 4 : 3;
    }
    return 1;
}

// The size of the group next to the decimal separator, read from a sample.
UINT s_groupingOf(const QLocale& locale)
{
    const QString sample = locale.toString(qlonglong(1234567890));
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty() || !sample.contains(separator))
        return 0;
    const auto last = sample.lastIndexOf(separator);
    // "1,234,567,890" has 13 characters and its last separator at index 9, so 13 - 9 - 1 = 3.
    return UINT(sample.size() - last - separator.size());
}

// Group sizes from the right: 3 -> 3,3,3...; 32 -> 3,2,2...; 30 -> 3 once.
std::vector<unsigned> s_groupSizes(UINT grouping, bool& repeatLast)
{
    std::vector<unsigned> sizes;
    for (const char c : std::to_string(grouping))
        sizes.push_back(unsigned(c - '0'));
    repeatLast = true;
    // A trailing zero is no group size but a mark that the last size is not repeated. A lone 0 is
    // kept here and cleared below, which means no grouping.
    if (sizes.size() > 1 && sizes.back() == 0) {
        sizes.pop_back();
        repeatLast = false;
    }
    if (sizes.size() == 1 && sizes.front() == 0)
        sizes.clear();
    return sizes;
}

// Cuts groups from the right and joins them in reverse. "1234567" with grouping 32 yields 567, 45,
// 12 and so "12,34,567"; with grouping 30 it yields 567, then the rest, "1234,567".
std::string s_groupDigits(const std::string& digits, const CNumberFormat& format)
{
    bool repeatLast = true;
    const auto sizes = s_groupSizes(format.Grouping, repeatLast);
    if (sizes.empty() || format.ThousandSep.empty())
        return digits;
    std::vector<std::string> groups;
    std::size_t end = digits.size();
    std::size_t index = 0;
    while (end > 0) {
        unsigned size = 0;
        if (index < sizes.size())
            size = sizes[index];
        else if (repeatLast)
            size = sizes.back();
        // Size 0 means the sizes ran out without repeating. In both cases the remaining digits
        // form the leftmost group, so no separator ends up in front of the number.
        if (size == 0 || size >= end) {
            groups.push_back(digits.substr(0, end));
            break;
        }
        groups.push_back(digits.substr(end - size, size));
        end -= size;
        ++index;
    }
    std::string result;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (!result.empty())
            result += format.ThousandSep;
        result += *it;
    }
    return result;
}

} // namespace

bool CKVUtils::isFolder(const CString& path)
{
    if (path.IsEmpty())
        return false;
    const std::string folder = PathRules::folderOfPath(path.view());
    // the root and a path without folder part count as folders without a look
    if (folder.size() < 2)
        return true;
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CKVUtils::isFile(const CString& path)
{
    if (path.IsEmpty())
        return false;
    // These spellings can only name a directory, so they are ruled out without asking the file
    // system.
    const std::string last = PathRules::lastComponent(path.view());
    if (last == "." || last == ".." || PathRules::hasTrailingSeparator(path.view()))
        return false;
    struct stat st {};
    if (::lstat(path.GetString(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        // a link to a directory is a directory entry; any other link is a file
        struct stat target {};
        // A dangling link makes stat fail and therefore counts as a file.
        return !(::stat(path.GetString(), &target) == 0 && S_ISDIR(target.st_mode));
    }
    return !S_ISDIR(st.st_mode);
}

bool CKVUtils::isSubPath(const CString& folder, const CString& path)
{
    return PathRules::isSubPath(folder.view(), path.view());
}

int CKVUtils::findNoCase(const CString& text, const CString& part)
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    const std::string_view haystack = text.view();
    const std::string_view needle = part.view();
    // The result is a byte offset into the UTF-8 text, not a character index. An empty part is
    // found at 0, even in an empty text, which is why the test below excludes it.
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                [&](char a, char b) { return fold((unsigned char)a) == fold((unsigned char)b); });
    if (it == haystack.end() && !needle.empty())
        return -1;
    return int(it - haystack.begin());
}

void CKVUtils::addBackslash(CString& path)
{
    PathRules::addTrailingSeparator(path.str());
}

void CKVUtils::removeBackslash(CString& path)
{
    PathRules::removeTrailingSeparator(path.str());
}

CString CKVUtils::getRootPath(const CString& path)
{
    std::string root = CVolumeTable::defaultTable()->rootPathOf(path.view());
    return root.empty() ? path : CString(std::move(root));
}

CString CKVUtils::getParentPath(const CString& path)
{
    return CString(PathRules::parentPath(path.view()));
}

// Gives the same result as getParentPath.
CString CKVUtils::getParentFolder(const CString& path)
{
    return CString(PathRules::parentPath(path.view()));
}

CString CKVUtils::getFolderOfPath(const CString& path)
{
    return CString(PathRules::folderOfPath(path.view()));
}

CString CKVUtils::getLastComponent(const CString& path)
{
    return CString(PathRules::lastComponent(path.view()));
}

void CKVUtils::setNumberLocale(const std::optional<QLocale>& locale)
{
    std::lock_guard lock(s_localeMutex);
    s_numberLocale = locale;
}

QLocale CKVUtils::numberLocale()
{
    std::lock_guard lock(s_localeMutex);
    // Returns a copy, so the caller can use it after the mutex is released.
    return s_numberLocale ? *s_numberLocale : QLocale();
}

void CKVUtils::fillNumberFormat(CNumberFormat& format, unsigned digits)
{
    // Reading a locale's separators formats samples through it (the system
    // locale asks the system each time): the format of the last locale asked
    // for is kept, since every size a list draws comes through here.
    static std::optional<std::pair<QLocale, CNumberFormat>> s_lastFormat; // under s_localeMutex
    // Must come before the lock below: numberLocale takes the same mutex, which is not recursive,
    // so calling it with the mutex held would deadlock.
    const QLocale locale = numberLocale();
    {
        // The lock covers only the look at the kept format and is released before the slow
        // sampling. Two threads may then work out the same format at once; the later one simply
        // overwrites the earlier.
        std::lock_guard lock(s_localeMutex);
        if (s_lastFormat && s_lastFormat->first == locale) {
            format = s_lastFormat->second;
            // The kept format still carries the digit count of the call that stored it, so it is
            // replaced for each caller.
            format.NumDigits = digits;
            return;
        }
    }
    format.NumDigits = digits;
    format.LeadingZero = 1; // QLocale always writes the zero before the separator
    format.Grouping = (locale.numberOptions() & QLocale::OmitGroupSeparator) ? 0 : s_groupingOf(locale);
    format.DecimalSep = s_utf8Left(locale.decimalPoint(), 4);
    format.ThousandSep = s_utf8Left(locale.groupSeparator(), 4);
    format.NegativeOrder = s_negativeOrderOf(locale);
    std::lock_guard lock(s_localeMutex);
    s_lastFormat.emplace(locale, format);
}

// Works on the decimal text alone, with no conversion to a binary number, so length costs no
// precision. The steps depend on their order: split, round, strip leading zeros, group, then add
// the sign.
std::optional<std::string> CKVUtils::applyNumberFormat(std::string_view number, const CNumberFormat& format,
                                                       std::string_view negativeSign)
{
    bool isNegative = false;
    if (!number.empty() && number.front() == '-') {
        isNegative = true;
        number.remove_prefix(1);
    }
    const auto point = number.find('.');
    std::string whole(number.substr(0, point));
    std::string fraction(point == std::string_view::npos ? std::string_view() : number.substr(point + 1));
    const auto isDigits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One empty side is fine, so ".5" and "5." pass, while "-", "." and the empty text do not. A
    // second point ends up in the fraction and fails the digit test.
    if ((whole.empty() && fraction.empty()) || !isDigits(whole) || !isDigits(fraction))
        return std::nullopt;

    // round half away from zero on the decimal digits: exact for any length
    const std::size_t keep = format.NumDigits;
    // The first dropped digit alone decides: 2.345 to two decimals looks at the 5 and becomes
    // 2.35.
    bool roundUp = fraction.size() > keep && fraction[keep] >= '5';
    // Cuts a long fraction and pads a short one with zeros, so exactly keep digits follow the
    // separator.
    fraction.resize(keep, '0');
    // Whole and fraction are joined so that a carry can run across the decimal point. For 999.95
    // to one decimal, "9999" turns into "0000", gets a 1 in front, and splits again into "1000"
    // and "0".
    std::string digits = whole + fraction;
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                roundUp = false;
                break;
            }
        }
        if (roundUp)
            digits.insert(digits.begin(), '1');
    }
    whole = digits.substr(0, digits.size() - keep);
    fraction = digits.substr(digits.size() - keep);
    // When there are only zeros, find_first_not_of returns npos and the min erases the whole text;
    // the next step restores a single zero if the format wants one.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty() && format.LeadingZero)
        whole.assign(1, '0'); // not = "0": GCC 12 warns falsely (-Wrestrict) at -O2
    // Tests the rounded digits, not the input: -0.04 to one decimal comes out as 0.0 without a
    // sign.
    if (digits.find_first_not_of('0') == std::string::npos)
        isNegative = false; // "-0.0" helps nobody

    std::string text = s_groupDigits(whole, format);
    if (keep > 0)
        text += format.DecimalSep + fraction;
    if (!isNegative)
        return text;
    const std::string sign(negativeSign);
    switch (format.NegativeOrder) {
    case 0: return "(" + text + ")";
    case 2: return sign + " " + text;
    case 3: return text + sign;
    case 4: return text + " " + sign;
    default: return sign + text;
    }
}

CString CKVUtils::formatNumber(const CString& number, unsigned digits)
{
    CNumberFormat format;
    fillNumberFormat(format, digits);
    const auto text = applyNumberFormat(number.view(), format, numberLocale().negativeSign().toStdString());
    return text ? CString(*text) : number;
}

CString CKVUtils::formatDouble(double value, unsigned digits)
{
    // locale-free digits first; the locale's separators come from formatNumber
    std::string buffer(400 + std::size_t(digits), '\0');
    // The fraction gets at most 1000 digits here; formatNumber pads with zeros if more were asked
    // for. Infinity and NaN become words, which formatNumber hands back unchanged.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, int(std::min(digits, 1000u)));
    if (ec != std::errc())
        return CString();
    buffer.resize(std::size_t(end - buffer.data()));
    return formatNumber(CString(std::move(buffer)), digits);
}

std::uint32_t CKVUtils::getClusterSize(const CString& path)
{
    return CVolumeTable::defaultTable()->clusterSizeOfPath(path.view());
}

std::uint64_t CKVUtils::roundUpToCluster(const CString& path, std::uint32_t cluster, std::uint64_t size)
{
    // The path matters only when cluster is 0; with a known cluster size it may be empty.
    if (cluster == 0)
        cluster = getClusterSize(path);
    if (cluster == 0)
        return size;
    // For size 4097 and cluster 4096 the rest is 1, so 4095 is added and the result is 8192.
    const std::uint64_t rest = size % cluster;
    if (rest == 0)
        return size;
    // Comparing against the remaining room avoids the addition itself, which would wrap around to
    // a small number.
    const std::uint64_t room = UINT64_MAX - size;
    if (room < cluster - rest)
        return size; // no multiple of the cluster fits in 64 bits
    return size + (cluster - rest);
}
