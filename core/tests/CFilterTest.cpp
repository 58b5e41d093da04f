// Tests of the file-kind filters: the predefined lists, matching, the custom
// filter container, the manager, and storing and loading their blocks.
#include "CFilterManager.h"
#include "CSerializeInterfaceXML.h"
#include "CTQBOleStreamFile.h"

#include <xml/XmlDocument.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Collects the map's keys in a set, so that comparisons don't depend on order or on the mapped
// values.
std::set<std::string> keys(const IFilter& f)
{
    std::set<std::string> out;
    for (const auto& e : f.getFilterMap())
        out.insert(e.first.str());
    return out;
}

// Runs the object's own serialize() in store mode and returns the XML text, which a test can
// inspect or hand to load().
template <typename T>
CString store(T& object)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    {
        // The inner block destroys the serializer before the stream's bytes are read, so output it
        // holds back until then is included.
        CSerializeInterfaceXML out(&stream, CSerializeInterface::kModeStore);
        object.serialize(out);
    }
    return CString(stream.bytes());
}

template <typename T>
void load(T& object, const CString& xml)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(xml.view());
    // Writing leaves the position at the end of the text, so without this the reader would find
    // nothing.
    stream.SeekToBegin();
    CSerializeInterfaceXML in(&stream, CSerializeInterface::kModeLoad);
    object.serialize(in);
}

TEST(CPredefinedFilter, HoldsExactlyTheListsOfEachKind)
{
    struct Case { unsigned long flags; std::set<std::string> extensions; };
    const Case cases[] = {
        {CPredefinedFilter::kArchives,
         {".gzip", ".zip", ".rar", ".ace", ".lzg", ".lzw", ".mim", ".sef", ".tar", ".tbz", ".tgz", ".taz"}},
        {CPredefinedFilter::kAudio,
         {".mp3", ".mp4", ".ogg", ".wav", ".mid", ".midi", ".xm", ".cda", ".mod", ".s3m", ".s3z", ".xmz", ".voc", ".au",
          ".snd", ".aif", ".aiff", ".wma"}},
        {CPredefinedFilter::kDocuments,
         {".bak", ".doc", ".txt", ".tex", ".rtf", ".xml", ".pdf", ".xls", ".htm", ".html", ".hlp", ".pps", ".ppt"}},
        {CPredefinedFilter::kOther, {".tmp", ".msi", ".iso", ".bin", ".cue", ".nrg"}},
        {CPredefinedFilter::kPictures,
         {".bmp", ".png", ".emf", ".wmf", ".gif", ".jpg", ".jpeg", ".icl", ".ico", ".iff", ".pcd", ".pcx", ".pic",
          ".psd", ".psp", ".tga", ".tiff", ".ttf", ".ani", ".cur"}},
        {CPredefinedFilter::kSystem,
         {".sys", ".ini", ".bat", ".exe", ".com", ".dat", ".log", ".manifest", ".pif", ".ax", ".dll", ".ocx", ".inf"}},
        {CPredefinedFilter::kVideo, {".avi", ".mpg", ".wmv", ".mpeg", ".asf", ".mov", ".qt", ".divx", ".dcd"}},
    };
    // Gathers the union of the lists, to be compared with the filter that has every kind switched
    // on.
    std::set<std::string> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CPredefinedFilter f(c.flags);
        EXPECT_EQ(keys(f), c.extensions);
        EXPECT_EQ(f.getType(), c.flags);
        EXPECT_TRUE(f.getName().IsEmpty());
        all.insert(c.extensions.begin(), c.extensions.end());
    }
    EXPECT_EQ(CPredefinedFilter(1).size(), 9u);
    EXPECT_EQ(CPredefinedFilter(4).size(), 13u);
    CPredefinedFilter everything(127);
    // 127 sets the seven lowest bits, one for each kind. The lists hold 12, 18, 13, 6, 20, 13 and
    // 9 extensions, which add up to 91, so this size also proves that no extension is in two
    // lists.
    EXPECT_EQ(everything.size(), 91u);
    EXPECT_EQ(keys(everything), all);
    EXPECT_TRUE(CPredefinedFilter().isEmpty());
    EXPECT_EQ(CPredefinedFilter().getType(), 0u);
}

TEST(CFilter, MatchingIgnoresAsciiCaseButRemovalIsExact)
{
    CFilter f;
    f.addFilter(".AVI");
    EXPECT_TRUE(f.findFilter(".avi"));
    EXPECT_TRUE(f.findFilter(".Avi"));
    EXPECT_FALSE(f.findFilter(".avi2"));
    // Extensions are stored in lower case, so ".AVI" was kept as ".avi". Removal doesn't fold its
    // argument, so this call finds nothing and the size stays 1.
    f.removeFilter(".AVI");
    EXPECT_EQ(f.size(), 1u);
    f.removeFilter(".avi");
    EXPECT_TRUE(f.isEmpty());
    // only ASCII letters fold: other bytes compare as they are
    f.addFilter(".\xC3\x89T\xC3\x89");
    // The T folds to t, while the two bytes of the UTF-8 capital E acute stay as they are. The
    // next check uses the small letter's bytes and so must not match.
    EXPECT_TRUE(f.findFilter(".\xC3\x89t\xC3\x89"));
    EXPECT_FALSE(f.findFilter(".\xC3\xA9t\xC3\xA9"));
    f.addFilter(".b");
    f.addFilter(".a");
    // Indexes follow the sorted order, not the order of adding: ".b" went in first but comes
    // second.
    EXPECT_EQ(f.getFilter(0), ".a");
    EXPECT_EQ(f.getFilter(1), ".b");
    // Three extensions are held, so 3 is one past the end and gives an empty string.
    EXPECT_EQ(f.getFilter(3), "");
}

TEST(CFilter, EqualityNeedsSameNameAndExtensions)
{
    CFilter a, b;
    // Both sides fold to ".x", so the extensions are equal; names are compared with their case, as
    // "mine" shows below.
    a.addFilter(".x");
    b.addFilter(".X");
    a.setName("Mine");
    b.setName("Mine");
    EXPECT_TRUE(a == b);
    b.setName("mine");
    EXPECT_FALSE(a == b);
    b.setName("Mine");
    b.addFilter(".y");
    EXPECT_FALSE(a == b);
    CFilter copy = a;
    // Assigning a filter to itself must not clear it before copying.
    copy = copy;
    EXPECT_TRUE(copy == a);
}

TEST(CPredefinedFilter, FromFilterKeepsOrClearsItsListByTheCustomFlag)
{
    CFilter foo;
    foo.addFilter(".foo");
    foo.setName("F");
    // Without the 128 bit the source's ".foo" is dropped and only the predefined list remains, but
    // the name is still taken over.
    CPredefinedFilter video(foo, 1);
    EXPECT_EQ(keys(video), keys(CPredefinedFilter(1)));
    EXPECT_EQ(video.getName(), "F");
    // 129 is 128 + 1: the source's own extensions are kept and the list of kind 1 is added to
    // them.
    CPredefinedFilter both(foo, 129);
    std::set<std::string> want = keys(CPredefinedFilter(1));
    want.insert(".foo");
    EXPECT_EQ(keys(both), want);
    EXPECT_EQ(both.getType(), 129u);
}

TEST(CFilterManager, ApplyCurrentFilter)
{
    CFilterManager m;
    EXPECT_TRUE(m.isEmpty());
    CFilter mine;
    mine.setName("Mine");
    mine.addFilter(".foo");
    CFilterContainer custom;
    custom.addFilter(mine);

    // With no custom filter of that name, the custom bit is dropped and 129 becomes 1. The name is
    // set all the same.
    m.applyCurrentFilter(129, "Mine");  // no custom filter yet
    EXPECT_EQ(m.getCurrentFilter().getName(), "Mine");
    EXPECT_EQ(keys(m.getCurrentFilter()), keys(CPredefinedFilter(1)));
    EXPECT_EQ(m.getCurrentFilter().getType(), 1u);

    m.setCustomFilters(custom);
    m.setCustomFilters(m.getCustomFilters());  // its own container: no change
    ASSERT_EQ(m.getCustomFilters().getNumFilters(), 1u);
    // The same call now finds "Mine", so the type stays 129 and ".foo" joins the predefined list.
    m.applyCurrentFilter(129, "Mine");
    std::set<std::string> want = keys(CPredefinedFilter(1));
    want.insert(".foo");
    EXPECT_EQ(m.getCurrentFilter().getName(), "Mine");
    EXPECT_EQ(keys(m.getCurrentFilter()), want);
    EXPECT_EQ(m.getCurrentFilter().getType(), 129u);
    EXPECT_TRUE(m.isInFilter(".FOO"));

    // An empty name means no change of name. The extensions are rebuilt for kind 2 alone, so
    // ".foo" is gone.
    m.applyCurrentFilter(2, "");  // keeps the name
    EXPECT_EQ(m.getCurrentFilter().getName(), "Mine");
    EXPECT_EQ(keys(m.getCurrentFilter()), keys(CPredefinedFilter(2)));
    // Passes the manager its own current filter; the type must survive as well as the extensions.
    m.setCurrentFilter(m.getCurrentFilter());
    EXPECT_EQ(m.getCurrentFilter().getType(), 2u);
}

TEST(CFilterContainer, LookupsByNameIndexAndEquality)
{
    CFilterContainer c;
    CFilter a, b;
    // The names "b" and "B" differ only in case and must stay two separate entries.
    a.setName("b");
    a.addFilter(".1");
    b.setName("B");
    b.addFilter(".2");
    c.addFilter(a);
    c.addFilter(b);
    ASSERT_EQ(c.getNumFilters(), 2u);
    EXPECT_EQ(c.getFilter(0u)->getName(), "B");  // byte-wise: capitals first
    EXPECT_EQ(c.getFilter(1u)->getName(), "b");
    // Two filters take the indexes 0 and 1, so 2 is past the end; an unknown name gives a null
    // pointer too.
    EXPECT_EQ(c.getFilter(2u), nullptr);
    EXPECT_EQ(c.getFilter(CString("none")), nullptr);
    // Returns the container's own entry, and only if both name and extensions match the filter
    // passed in.
    EXPECT_EQ(c.existsFilter(a), c.getFilter(CString("b")));
    CFilter replaced = a;
    replaced.addFilter(".3");
    // A name that is already present replaces its entry, so the count stays 2 while "b" now has
    // two extensions.
    c.addFilter(replaced);
    EXPECT_EQ(c.getNumFilters(), 2u);
    EXPECT_EQ(c.getFilter(CString("b"))->size(), 2u);
    // The original still has only ".1" and the stored entry has ".1" and ".3", so the same name
    // alone is not a match.
    EXPECT_EQ(c.existsFilter(a), nullptr);
    c.removeFilter("B");
    EXPECT_EQ(c.getNumFilters(), 1u);
}

TEST(CFilterManager, CustomFiltersAndCurrentFilterRoundTrip)
{
    CFilterManager m;
    CFilterContainer custom;
    CFilter one, two;
    one.setName("Zeta");
    one.addFilter(".z1");
    one.addFilter(".Z2");
    // Markup characters and a trailing space in the name check that escaping and white space
    // survive the trip through XML.
    two.setName("alpha & <beta> ");
    two.addFilter(".\xC3\xA9t\xC3\xA9");
    custom.addFilter(one);
    custom.addFilter(two);
    m.setCustomFilters(custom);
    // 130 is 128 + 2, so the current filter mixes the list of kind 2 with the extensions of
    // "Zeta".
    m.applyCurrentFilter(130, "Zeta");

    const CString xml = store(m);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(xml));
    // the container numbers its blocks in name order
    EXPECT_EQ(doc.selectSingleNode("/FILTER_MANAGER/FILTERS_CONTAINER/dta0/EXTENSION_FILTER/filter_name").text(), "Zeta");
    EXPECT_EQ(doc.selectSingleNode("/FILTER_MANAGER/EXTENSION_FILTER/FILTER_TYPE").text(), "130");
    // Only the current filter stores a type; the entries of the container have none.
    EXPECT_FALSE(doc.selectSingleNode("/FILTER_MANAGER/FILTERS_CONTAINER/dta0/EXTENSION_FILTER/FILTER_TYPE"));

    CFilterManager back;
    load(back, xml);
    EXPECT_TRUE(back.getCurrentFilter() == m.getCurrentFilter());
    // Checked apart from the equality above, which the tests show only for name and extensions.
    EXPECT_EQ(back.getCurrentFilter().getType(), 130u);
    ASSERT_EQ(back.getCustomFilters().getNumFilters(), 2u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(*back.getCustomFilters().getFilter(i) == *m.getCustomFilters().getFilter(i)) << i;
    EXPECT_EQ(back.getCustomFilters().getFilter(CString("alpha & <beta> "))->getName(), "alpha & <beta> ");
}

TEST(CFilterManager, DamagedFilesLoadSafely)
{
    struct Case { const char* what; const char* xml; std::set<std::string> current; unsigned long type; unsigned custom; };
    // Items are read in turn until the count is reached or one is missing. With -1 the items 0 and
    // 1 are read and the missing item 2 ends the loop. With item 0 missing, ".b" is not reached. A
    // block without a type gives 128, and a stored type of 1 doesn't bring back the predefined
    // list, so that case stays empty.
    const Case cases[] = {
        {"count -1 stops at the first missing item",
         "<FILTER_MANAGER><EXTENSION_FILTER><num_items>-1</num_items><item0>.a</item0><item1>.b</item1>"
         "</EXTENSION_FILTER><FILTERS_CONTAINER><num_items>-1</num_items><dta0><EXTENSION_FILTER>"
         "<filter_name>x</filter_name><num_items>1</num_items><item0>.x</item0></EXTENSION_FILTER></dta0>"
         "</FILTERS_CONTAINER></FILTER_MANAGER>",
         {".a", ".b"}, 128, 1},
        {"missing first item adds no empty extension",
         "<FILTER_MANAGER><EXTENSION_FILTER><num_items>2</num_items><item1>.b</item1><FILTER_TYPE>1</FILTER_TYPE>"
         "</EXTENSION_FILTER></FILTER_MANAGER>",
         {}, 1, 0},
        {"count larger than the items",
         "<FILTER_MANAGER><EXTENSION_FILTER><num_items>1000000</num_items><item0>.A</item0></EXTENSION_FILTER>"
         "</FILTER_MANAGER>",
         {".a"}, 128, 0},
        {"an empty stored extension is kept",
         "<FILTER_MANAGER><EXTENSION_FILTER><num_items>1</num_items><item0></item0></EXTENSION_FILTER>"
         "</FILTER_MANAGER>",
         {""}, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFilterManager m;
        // A fresh manager for each case, so a result can't come from the one before.
        load(m, c.xml);
        EXPECT_EQ(keys(m.getCurrentFilter()), c.current);
        EXPECT_EQ(m.getCurrentFilter().getType(), c.type);
        EXPECT_EQ(m.getCustomFilters().getNumFilters(), c.custom);
    }
}

TEST(CFilterManager, MissingBlocksLeaveTheManagerUntouched)
{
    CFilterManager m;
    CFilterContainer custom;
    CFilter one;
    one.setName("One");
    one.addFilter(".1");
    custom.addFilter(one);
    m.setCustomFilters(custom);
    // No custom filter is called "Pics", but the name is kept, which gives the partial load below
    // something to preserve.
    m.applyCurrentFilter(8, "Pics");

    CFilterManager copy = m;
    // The root element is not the manager's, so nothing is read and nothing is cleared.
    load(copy, "<OTHER/>");
    EXPECT_TRUE(copy.getCurrentFilter() == m.getCurrentFilter());
    EXPECT_EQ(copy.getCustomFilters().getNumFilters(), 1u);

    // no container block: the custom filters stay; no num_items: the old count bounds the items
    load(copy, "<FILTER_MANAGER><EXTENSION_FILTER><item0>.q</item0></EXTENSION_FILTER></FILTER_MANAGER>");
    // The extensions are replaced, not merged: item 0 is read, item 1 is missing and ends the
    // loop, and the list of kind 8 is gone.
    EXPECT_EQ(keys(copy.getCurrentFilter()), (std::set<std::string>{".q"}));
    // A block without a filter_name leaves the old name in place.
    EXPECT_EQ(copy.getCurrentFilter().getName(), "Pics");
    EXPECT_EQ(copy.getCustomFilters().getNumFilters(), 1u);
}

} // namespace
