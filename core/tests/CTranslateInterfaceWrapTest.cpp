/*
 * Checks that the wrapper returns the key itself while it holds no translator and otherwise
 * forwards to the one it was given. A stub that upper-cases and counts shows, by its result and
 * m_calls, whether a call reached it. The last test relies on no shared translator being published
 * in the process.
 */
#include <ITranslateInterface.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kKey = "Korvane.[ID_MENU_FILE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]";

class CUpperTranslator : public ITranslateInterface {
public:
    CString translate(const CString& key) override
    {
        ++m_calls;
        // MakeUpper changes the string in place, so the constant key is copied first.
        CString text = key;
        return text.MakeUpper();
    }
    int m_calls = 0;
};

} // namespace

TEST(CTranslateInterfaceWrap, WithoutTranslatorGivesKeyUnchanged)
{
    CTranslateInterfaceWrap wrap;
    EXPECT_EQ(wrap.translate(kKey), CString(kKey));
}

TEST(CTranslateInterfaceWrap, ForwardsToHeldTranslatorAndCanDropIt)
{
    CUpperTranslator translator;
    CTranslateInterfaceWrap wrap;
    wrap.setTranslateInterface(&translator);
    EXPECT_EQ(wrap.translate("Korvane.[x]"), CString("KORVANE.[X]"));
    EXPECT_EQ(translator.m_calls, 1);

    wrap.setTranslateInterface(nullptr);
    EXPECT_EQ(wrap.translate("Korvane.[x]"), CString("Korvane.[x]"));
    EXPECT_EQ(translator.m_calls, 1);
}

TEST(CTranslateInterfaceWrap, SharedTranslationIsNullUntilPublished)
{
    EXPECT_EQ(lookupSharedTranslation(), nullptr);
    EXPECT_EQ(getSharedTranslation(), nullptr);
}
