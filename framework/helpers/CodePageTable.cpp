// CodePageTable: our table of Windows code page numbers, iconv names and
// charset names. glibc iconv converts; this table only names. Pages whose
// iconv converter is missing on the machine are left out of allCodePages.
#include "CodePageTable.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// clang-format off
const CodePageRecord kRecords[] = {
    {1200,  1252, "Unicode",                              "unicode",      "unicode",      "utf-8",        1,   "UTF-16LE"},
    {1201,  1252, "Unicode (Big-Endian)",                 "unicodeFFFE",  "unicodeFFFE",  "unicodeFFFE",  1,   "UTF-16BE"},
    {65001, 1252, "Unicode (UTF-8)",                      "utf-8",        "utf-8",        "utf-8",        1,   "UTF-8"},
    {65000, 1252, "Unicode (UTF-7)",                      "utf-7",        "utf-7",        "utf-7",        1,   "UTF-7"},
    {20127, 1252, "US-ASCII",                             "us-ascii",     "us-ascii",     "us-ascii",     0,   "ASCII"},
    {1250,  1250, "Central European (Windows)",           "windows-1250", "iso-8859-2",   "iso-8859-2",   238, "CP1250"},
    {1251,  1251, "Cyrillic (Windows)",                   "windows-1251", "koi8-r",       "koi8-r",       204, "CP1251"},
    {1252,  1252, "Western European (Windows)",           "windows-1252", "iso-8859-1",   "iso-8859-1",   0,   "CP1252"},
    {1253,  1253, "Greek (Windows)",                      "windows-1253", "iso-8859-7",   "iso-8859-7",   161, "CP1253"},
    {1254,  1254, "Turkish (Windows)",                    "windows-1254", "iso-8859-9",   "iso-8859-9",   162, "CP1254"},
    {1255,  1255, "Hebrew (Windows)",                     "windows-1255", "windows-1255", "windows-1255", 177, "CP1255"},
    {1256,  1256, "Arabic (Windows)",                     "windows-1256", "windows-1256", "windows-1256", 178, "CP1256"},
    {1257,  1257, "Baltic (Windows)",                     "windows-1257", "windows-1257", "windows-1257", 186, "CP1257"},
    {1258,  1258, "Vietnamese (Windows)",                 "windows-1258", "windows-1258", "windows-1258", 163, "CP1258"},
    {874,   874,  "Thai (Windows)",                       "windows-874",  "windows-874",  "windows-874",  222, "CP874"},
    {932,   932,  "Japanese (Shift-JIS)",                 "shift_jis",    "iso-2022-jp",  "iso-2022-jp",  128, "CP932"},
    {936,   936,  "Chinese Simplified (GB2312)",          "gb2312",       "gb2312",       "gb2312",       134, "CP936"},
    {949,   949,  "Korean",                               "ks_c_5601-1987","ks_c_5601-1987","ks_c_5601-1987",129,"CP949"},
    {950,   950,  "Chinese Traditional (Big5)",           "big5",         "big5",         "big5",         136, "BIG5"},
    {437,   1252, "OEM United States",                    "ibm437",       "ibm437",       "ibm437",       255, "CP437"},
    {850,   1252, "Western European (DOS)",               "ibm850",       "ibm850",       "ibm850",       255, "CP850"},
    {866,   1251, "Cyrillic (DOS)",                       "cp866",        "cp866",        "cp866",        255, "CP866"},
    {10000, 1252, "Western European (Mac)",               "macintosh",    "macintosh",    "macintosh",    77,  "MACINTOSH"},
    {10007, 1251, "Cyrillic (Mac)",                       "x-mac-cyrillic","x-mac-cyrillic","x-mac-cyrillic",77,"MAC-CYRILLIC"},
    {20866, 1251, "Cyrillic (KOI8-R)",                    "koi8-r",       "koi8-r",       "koi8-r",       204, "KOI8-R"},
    {21866, 1251, "Cyrillic (KOI8-U)",                    "koi8-u",       "koi8-u",       "koi8-u",       204, "KOI8-U"},
    {28591, 1252, "Western European (ISO)",               "iso-8859-1",   "iso-8859-1",   "iso-8859-1",   0,   "ISO-8859-1"},
    {28592, 1250, "Central European (ISO)",               "iso-8859-2",   "iso-8859-2",   "iso-8859-2",   238, "ISO-8859-2"},
    {28593, 1254, "Latin 3 (ISO)",                        "iso-8859-3",   "iso-8859-3",   "iso-8859-3",   162, "ISO-8859-3"},
    {28594, 1257, "Baltic (ISO)",                         "iso-8859-4",   "iso-8859-4",   "iso-8859-4",   186, "ISO-8859-4"},
    {28595, 1251, "Cyrillic (ISO)",                       "iso-8859-5",   "iso-8859-5",   "iso-8859-5",   204, "ISO-8859-5"},
    {28596, 1256, "Arabic (ISO)",                         "iso-8859-6",   "iso-8859-6",   "iso-8859-6",   178, "ISO-8859-6"},
    {28597, 1253, "Greek (ISO)",                          "iso-8859-7",   "iso-8859-7",   "iso-8859-7",   161, "ISO-8859-7"},
    {28598, 1255, "Hebrew (ISO-Visual)",                  "iso-8859-8",   "iso-8859-8",   "iso-8859-8",   177, "ISO-8859-8"},
    {28599, 1254, "Turkish (ISO)",                        "iso-8859-9",   "iso-8859-9",   "iso-8859-9",   162, "ISO-8859-9"},
    {28603, 1257, "Estonian (ISO)",                       "iso-8859-13",  "iso-8859-13",  "iso-8859-13",  186, "ISO-8859-13"},
    {28605, 1252, "Latin 9 (ISO)",                        "iso-8859-15",  "iso-8859-15",  "iso-8859-15",  0,   "ISO-8859-15"},
    {50220, 932,  "Japanese (JIS)",                       "iso-2022-jp",  "iso-2022-jp",  "iso-2022-jp",  128, "ISO-2022-JP"},
    {51932, 932,  "Japanese (EUC)",                       "euc-jp",       "euc-jp",       "euc-jp",       128, "EUC-JP"},
    {51949, 949,  "Korean (EUC)",                         "euc-kr",       "euc-kr",       "euc-kr",       129, "EUC-KR"},
    {52936, 936,  "Chinese Simplified (HZ)",              "hz-gb-2312",   "hz-gb-2312",   "hz-gb-2312",   134, "HZ-GB-2312"},
    {54936, 936,  "Chinese Simplified (GB18030)",         "gb18030",      "gb18030",      "gb18030",      134, "GB18030"},
};

// Names that documents and detectors use besides the records' own.
const struct { const char* name; UINT codePage; } kAliases[] = {
    {"utf8", 65001}, {"utf-16", 1200}, {"utf-16le", 1200}, {"ucs-2", 1200}, {"utf-16be", 1201},
    {"ascii", 20127}, {"ansi_x3.4-1968", 20127}, {"latin1", 28591}, {"l1", 28591}, {"latin2", 28592},
    {"latin-9", 28605}, {"iso-8859-11", 874}, {"tis-620", 874}, {"cp1250", 1250}, {"cp1251", 1251},
    {"cp1252", 1252}, {"cp1253", 1253}, {"cp1254", 1254}, {"cp1255", 1255}, {"cp1256", 1256},
    {"cp1257", 1257}, {"cp1258", 1258}, {"sjis", 932}, {"shift-jis", 932}, {"x-sjis", 932},
    {"ms_kanji", 932}, {"cp932", 932}, {"windows-31j", 932}, {"gbk", 936}, {"cp936", 936},
    {"x-euc-cn", 936}, {"euc-cn", 936}, {"big5-hkscs", 950}, {"cp950", 950}, {"uhc", 949},
    {"cp949", 949}, {"ibm866", 866}, {"ibm855", 855}, {"mac-cyrillic", 10007}, {"maccyrillic", 10007},
    {"koi8u", 21866}, {"koi8r", 20866}, {"iso-2022-jp-2", 50220}, {"x-euc-jp", 51932},
    {"csisolatin1", 28591}, {"unicode-1-1-utf-8", 65001},
};
// clang-format on

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool iconvKnows(const char* name)
{
    iconv_t cd = ::iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return false;
    ::iconv_close(cd);
    return true;
}

} // namespace

const CodePageRecord* findCodePage(UINT codePage)
{
    for (const CodePageRecord& record : kRecords)
        if (record.codePage == codePage)
            return &record;
    return nullptr;
}

UINT codePageOfCharset(std::string_view charset)
{
    const std::string name = lowered(charset);
    if (name.empty())
        return 0;
    for (const CodePageRecord& record : kRecords)
        if (name == record.webCharset || name == lowered(record.iconvName))
            return record.codePage;
    for (const auto& alias : kAliases)
        if (name == alias.name)
            return findCodePage(alias.codePage) ? alias.codePage : 0;
    // "windows-NNNN" and "cpNNNN" for any page of the table
    for (std::string_view prefix : {"windows-", "cp", "ibm"}) {
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            UINT number = 0;
            for (char c : name.substr(prefix.size())) {
                if (c < '0' || c > '9' || number > 100000)
                    return 0;
                number = number * 10 + UINT(c - '0');
            }
            return findCodePage(number) ? number : 0;
        }
    }
    return 0;
}

const std::vector<CodePageRecord>& allCodePages()
{
    // built once: the machine's iconv does not change while the process runs
    static const std::vector<CodePageRecord> s_available = [] {
        std::vector<CodePageRecord> records;
        for (const CodePageRecord& record : kRecords)
            if (iconvKnows(record.iconvName))
                records.push_back(record);
        return records;
    }();
    return s_available;
}
