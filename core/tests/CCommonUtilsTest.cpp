// Tests of the size texts and the space of a path's volume.
#include <CCommonUtils.h>
#include <CKVUtils.h>

#include "FakeVolumeSource.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

TEST(CCommonUtils, SizeTextsInEnglishAndGerman)
{
    struct Case { std::uint64_t bytes; const char* english; const char* german; };
    // The unit changes exactly at a power of 1024, and only the remainder of the last division
    // gives the decimal. For 1048576 + 1023 the first division leaves 1023, the second leaves 0,
    // hence 1.0 MB. The largest value ends as 16,777,215 and 1023/1024 TB, which rounds up.
    const Case cases[] = {
        {0, "0.0 B", "0,0 B"},
        {1, "1.0 B", "1,0 B"},
        {1023, "1,023.0 B", "1.023,0 B"},
        {1024, "1.0 KB", "1,0 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {1048575, "1,024.0 KB", "1.024,0 KB"},      // 1023 + 1023/1024 rounds up
        {1048576, "1.0 MB", "1,0 MB"},
        {1048576 + 512 * 1024, "1.5 MB", "1,5 MB"},
        {1048576 + 1023, "1.0 MB", "1,0 MB"},       // earlier remainders are dropped
        {3ULL << 30, "3.0 GB", "3,0 GB"},
        {1ULL << 40, "1.0 TB", "1,0 TB"},
        {1ULL << 50, "1,024.0 TB", "1.024,0 TB"},   // never beyond TB
        {UINT64_MAX, "16,777,216.0 TB", "16.777.216,0 TB"},
    };
    const std::pair<QLocale, bool> locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), true},
        {QLocale(QLocale::German, QLocale::Germany), false},
    };
    for (const auto& [locale, isEnglish] : locales) {
        CKVUtils::setNumberLocale(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(c.bytes));
            EXPECT_EQ(CCommonUtils::changeSizeToString(c.bytes).str(), isEnglish ? c.english : c.german);
        }
    }
    // The number locale is shared by the process, so it is reset here; otherwise later tests would
    // format numbers in German.
    CKVUtils::setNumberLocale(std::nullopt);
}

TEST(CCommonUtils, FreeSpaceAndDiskSizeOfAPath)
{
    CScopedVolumeTable volumes(makeFakeVolumes());
    struct Case { const char* path; std::int64_t total, free; };
    // Sizes are block count x block size. "/home/user" has no volume of its own here and gets the
    // figures of "/".
    const Case cases[] = {
        {"/home/user", 5'000'000'000LL * 4096, 1'250'000'000LL * 4096},
        {"/", 5'000'000'000LL * 4096, 1'250'000'000LL * 4096},
        {"/media/usb/x", 1000LL * 32768, 250LL * 32768},
        {"/mnt/nas", 1000LL * 1048576, 10LL * 1048576},
        {"/mnt/broken/x", 0, 0},     // statvfs fails
        {"relative", 0, 0},          // no volume
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting at -1 shows that a failure really writes 0 instead of leaving the variable
        // alone.
        std::int64_t total = -1;
        std::int64_t free = -1;
        CCommonUtils::getFreeSpaceAndDiskSize(c.path, &total, &free);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(free, c.free);
        std::int64_t onlyFree = -1;
        // Either output pointer may be null, and the other value must still arrive.
        CCommonUtils::getFreeSpaceAndDiskSize(c.path, nullptr, &onlyFree);
        EXPECT_EQ(onlyFree, c.free);
        std::int64_t onlyTotal = -1;
        CCommonUtils::getFreeSpaceAndDiskSize(c.path, &onlyTotal, nullptr);
        EXPECT_EQ(onlyTotal, c.total);
    }
}

} // namespace
