// CKVUtils: static helpers for paths, number texts and cluster sizes shared by
// the scan cache, the scan engine, the size texts, the view control and the
// program. No data; callable from any thread. Paths use "/" and compare
// byte-exact; "drive" questions go to the volume table (Volumes.h).
//
// Choices made for this system:
// - addBackslash/removeBackslash keep their names but work on "/"; removing
//   never turns "/" into the empty path (which names the drives overview).
// - getRootPath is the root of the path's volume; a path no volume covers
//   (relative, empty) comes back unchanged.
// - findNoCase folds ASCII letters only (text is UTF-8; bytes of other
//   characters compare exactly), like CString::CompareNoCase.
// - Number texts are for display only and follow the number locale: the
//   default QLocale, or the one given to setNumberLocale (tests). Files never
//   hold these texts.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>

// The number format the locale prescribes (the fields of Win32's NUMBERFMT).
// Separators are held by value: each format owns its texts, so threads that
// format at the same time never share separator buffers.
struct CNumberFormat {
    UINT NumDigits = 0;      // digits after the decimal separator
    UINT LeadingZero = 1;    // 1: "0.5", 0: ".5"
    UINT Grouping = 3;       // 0 none; 3 groups of three; 32: 3 then 2s; 30: one group of 3
    std::string DecimalSep = ".";   // UTF-8, at most 4 characters
    std::string ThousandSep = ",";  // UTF-8, at most 4 characters
    UINT NegativeOrder = 1;  // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

class KV_EXPORT CKVUtils {
public:
    // Path tests
    // True for a path whose folder part (up to the last "/") is a directory, or
    // is "/" or empty; false for an empty path. The last component counts only
    // when the path ends with "/".
    static bool isFolder(const CString& path);
    // True when the path names an entry that is not a directory (a symbolic
    // link to a directory counts as a directory). Names are taken literally.
    static bool isFile(const CString& path);
    // Byte-exact: both get a trailing "/" and folder must be a prefix of path.
    static bool isSubPath(const CString& folder, const CString& path);
    // Position of part in text, ASCII letters folded; -1 when absent.
    static int findNoCase(const CString& text, const CString& part);

    // Path parts
    static void addBackslash(CString& path);     // appends "/" unless empty or present
    static void removeBackslash(CString& path);  // removes one trailing "/" ("/" stays)
    static CString getRootPath(const CString& path);
    static CString getParentPath(const CString& path);
    static CString getParentFolder(const CString& path);
    static CString getFolderOfPath(const CString& path);
    static CString getLastComponent(const CString& path);

    // Numbers and sizes (display texts)
    static void fillNumberFormat(CNumberFormat& format, unsigned digits);
    // A plain number text ("-1234.5": optional "-", digits, optional "." and
    // digits) in the locale's format, rounded half away from zero to digits
    // decimals; the input unchanged when it is no such text.
    static CString formatNumber(const CString& number, unsigned digits);
    static CString formatDouble(double value, unsigned digits);
    // f_frsize of the path's volume; 0 for no volume or a network volume.
    static std::uint32_t getClusterSize(const CString& path);
    // cluster 0 asks getClusterSize(path); size unchanged when that is 0 too.
    static std::uint64_t roundUpToCluster(const CString& path, std::uint32_t cluster, std::uint64_t size);

    // The locale of number texts; nullopt goes back to the default QLocale.
    static void setNumberLocale(const std::optional<QLocale>& locale);
    static QLocale numberLocale();

    // Formats a number text with an explicit format and negative sign.
    static std::optional<std::string> applyNumberFormat(std::string_view number, const CNumberFormat& format,
                                                        std::string_view negativeSign);
};
