// Type-ahead in a chevron gallery with an injected clock: cycling through one
// letter, longer prefixes, the one-second reset, and lists that are not sorted.
#include "CControlGalleryUpdated.h"
#include "CGalleryTypeAhead.h"
#include "CSearchHelper.h"
#include "TrelliqWindowTestSupport.h"

#include <QTest>

using nspMiscClasses::CGalleryTypeAhead;
using nspMiscClasses::CSearchHelper;
using nspMiscClasses::ISearchSupport;

namespace {

class CRecordingGallery : public ISearchSupport {
public:
    explicit CRecordingGallery(const QStringList& captions)
    {
        for (const QString& caption : captions)
            m_helper.addCaption(caption);
    }
    std::vector<int> FindItems(const QString& text) const override { return m_helper.FindItems(text); }
    void SelectItem(int index) override { m_selected.push_back(index); }

    CSearchHelper m_helper;
    std::vector<int> m_selected;
};

struct CFakeClock {
    std::int64_t nowMs = 5000;
    CGalleryTypeAhead::Clock clock()
    {
        return [this] { return nowMs; };
    }
};

} // namespace

TEST(TypeAheadTest, FindItemsScansEveryCaption)
{
    // a folder listing is in the shell's order, not sorted by name
    CSearchHelper helper;
    for (const char* caption : {"Windows", "apps", "Music", "archive", "wine", "Apricot", "10 Backups"})
        helper.addCaption(QString::fromLatin1(caption));
    struct Case {
        const char* text;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"a", {1, 3, 5}},    // every caption beginning with a, wherever it stands
        {"A", {1, 3, 5}},    // case does not matter
        {"ar", {3}},         // a longer text picks the first caption beginning with all of it
        {"apr", {5}},
        {"ax", {1, 3, 5}},   // no caption with the whole text: the first letter's matches stay
        {"wi", {0}},
        {"win", {0}},
        {"wine", {4}},
        {"m", {2}},
        {"1", {6}},
        {"z", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(helper.FindItems(QString::fromLatin1(c.text)), c.found);
    }
}

TEST(TypeAheadTest, RepeatedLetterCyclesAndPausesStartOver)
{
    CRecordingGallery gallery({"apple", "Banana", "avocado", "cherry", "apricot", "wine", "Windows", "willow"});
    CFakeClock time;
    CGalleryTypeAhead typeAhead(gallery, time.clock());

    for (int i = 0; i < 4; ++i) {
        typeAhead.onChar(u'a');
        time.nowMs += 200;
    }
    EXPECT_EQ(gallery.m_selected, (std::vector<int>{0, 2, 4, 0}));

    // w then i within a second: the first caption beginning with wi
    gallery.m_selected.clear();
    time.nowMs += 1001;
    typeAhead.onChar(u'w');
    time.nowMs += 999;
    typeAhead.onChar(u'I');
    EXPECT_EQ(typeAhead.typedText(), QStringLiteral("wi"));
    EXPECT_EQ(gallery.m_selected, (std::vector<int>{5, 5}));
    time.nowMs += 10;
    typeAhead.onChar(u'n');
    time.nowMs += 10;
    typeAhead.onChar(u'd');
    EXPECT_EQ(gallery.m_selected.back(), 6);

    // a pause of more than a second starts a new search
    time.nowMs += 1001;
    typeAhead.onChar(u'c');
    EXPECT_EQ(typeAhead.typedText(), QStringLiteral("c"));
    EXPECT_EQ(gallery.m_selected.back(), 3);
    // exactly one second is still the same search
    time.nowMs += 1000;
    typeAhead.onChar(u'h');
    EXPECT_EQ(typeAhead.typedText(), QStringLiteral("ch"));

    // no match clears the selection
    typeAhead.reset();
    typeAhead.onChar(u'q');
    EXPECT_EQ(gallery.m_selected.back(), -1);
}

TEST(TypeAheadTest, TypedTextStopsGrowingAt256Characters)
{
    CRecordingGallery gallery({"x"});
    CFakeClock time;
    CGalleryTypeAhead typeAhead(gallery, time.clock());
    for (int i = 0; i < 300; ++i)
        typeAhead.onChar(i % 2 ? u'x' : u'y');
    EXPECT_EQ(typeAhead.typedText().size(), 256);
}

TEST(TypeAheadTest, KeysTypedIntoTheGallerySelectRows)
{
    CTrelliqTestApplication app;
    CFakeClock time;
    CControlGalleryUpdated gallery(nullptr, time.clock());
    for (const char* caption : {"Music", "movies", "Documents", "mail"})
        gallery.addGalleryItem(QString::fromLatin1(caption), 0, false);
    gallery.show();
    QTest::keyClick(&gallery, Qt::Key_M);
    EXPECT_EQ(gallery.currentRow(), 0);
    QTest::keyClick(&gallery, Qt::Key_M);
    EXPECT_EQ(gallery.currentRow(), 1);
    QTest::keyClick(&gallery, Qt::Key_M);
    EXPECT_EQ(gallery.currentRow(), 3);
    time.nowMs += 2000;
    QTest::keyClick(&gallery, Qt::Key_D);
    EXPECT_EQ(gallery.currentRow(), 2);
    // Enter picks the selected row: index + 1
    int picked = 0;
    QObject::connect(&gallery, &CControlGalleryUpdated::executed, [&](int id) { picked = id; });
    QTest::keyClick(&gallery, Qt::Key_Return);
    EXPECT_EQ(picked, 3);
    EXPECT_EQ(gallery.resultId(), 3);
}
