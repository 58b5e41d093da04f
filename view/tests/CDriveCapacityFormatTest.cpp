// Sizes with units: the thresholds 1000 and 1024, units past the last, the
// unit handed out separately, replaced unit names.
#include <CDriveCapacityFormat.h>

#include <CKVUtils.h>

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class CDriveCapacityFormatTest : public ::testing::Test {
protected:
    void SetUp() override { CKVUtils::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { CKVUtils::setNumberLocale(std::nullopt); }
};

} // namespace

TEST_F(CDriveCapacityFormatTest, FormatsByThreshold)
{
    struct Case {
        std::uint64_t size;
        unsigned decimals;
        bool threshold1000;
        const char* want;
    };
    const std::uint64_t kTB = 1ull << 40;
    const Case kCases[] = {
        {0, 0, true, "0 B"},
        {512, 0, true, "512 B"},
        {999, 0, true, "999 B"},
        {1000, 2, true, "0.98 KB"},      // 1000..1023 of a unit show as a part of the next
        {1023, 2, true, "1.00 KB"},
        {1000, 0, false, "1,000 B"},     // below 1024 stays in bytes
        {1536, 2, false, "1.50 KB"},
        {1536, 2, true, "1.50 KB"},
        {1024000, 2, true, "0.98 MB"},
        {1024000, 2, false, "1,000.00 KB"},
        {5ull << 30, 1, true, "5.0 GB"},
        {3 * kTB / 2, 2, true, "1.50 TB"},
        {5 * 1024 * kTB, 0, true, "5,120 TB"}, // petabytes stay in the last unit
        {std::uint64_t(-1), 0, false, "16,777,216 TB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(CDriveCapacityFormat(c.threshold1000).format(c.size, c.decimals).str(), c.want);
    }
}

TEST_F(CDriveCapacityFormatTest, UnitOutAndUnitNames)
{
    CDriveCapacityFormat format(true);
    CString unit;
    EXPECT_EQ(format.format(1536, 1, &unit).str(), "1.5");
    EXPECT_EQ(unit.str(), "KB");

    format.setUnits("To", nullptr, "Mo", nullptr, "o", "\xC2\xA0");
    EXPECT_EQ(format.format(12, 0).str(), "12\xC2\xA0o");
    EXPECT_EQ(format.format(1536, 1).str(), "1.5\xC2\xA0KB");
    EXPECT_EQ(format.format(3ull << 20, 0).str(), "3\xC2\xA0Mo");
    EXPECT_EQ(format.format(2ull << 40, 0).str(), "2\xC2\xA0To");
}
