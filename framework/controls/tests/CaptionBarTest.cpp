// The caption bar: its size from its text, its text, and its colours from the
// kit's paint manager.
#include "RichControlTestSupport.h"

#include <framework/controls/CDCaptionBar.h>

#include <kit/CXTPPaintManager.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

class CaptionBarTest : public RichControlTest {
protected:
    const CXTCaption& caption(const char16_t* name)
    {
        CComPtr<IDControl> c = control(name);
        return static_cast<CDCaptionBar*>(static_cast<IDCaptionBar*>(c.p))->caption();
    }
};

TEST_F(CaptionBarTest, SizeComesFromTheTextOnceInCreate)
{
    ASSERT_EQ(build("<CaptionBar Name=\"titled\" Text=\"Disk usage\"/>"
                    "<CaptionBar Name=\"empty\"/>"
                    "<CaptionBar Name=\"flat\" Text=\"x\" Width=\"50\" Height=\"0\"/>"),
              S_OK);
    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(width(u"titled"), metrics.horizontalAdvance("Disk usage"));
    EXPECT_EQ(height(u"titled"), metrics.height() + 8);
    EXPECT_EQ(width(u"empty"), -1); // no text: the width stays unset
    EXPECT_EQ(height(u"empty"), metrics.height() + 8);
    EXPECT_EQ(width(u"flat"), 50);
    EXPECT_EQ(height(u"flat"), 0); // only unset (negative) sizes are replaced
    EXPECT_EQ(caption(u"titled").GetCaptionStyle(), 2u);
    EXPECT_EQ(caption(u"titled").GetBorderSize(), 1);

    // a new text shows but does not resize the bar
    control(u"titled")->put_text(CComBSTR(u"A much longer caption than before"));
    EXPECT_EQ(caption(u"titled").GetCaptionText(), "A much longer caption than before");
    EXPECT_EQ(width(u"titled"), metrics.horizontalAdvance("Disk usage"));
    CComBSTR shown;
    control(u"titled")->get_text(&shown);
    EXPECT_EQ(KvBstrToUtf8(shown), "A much longer caption than before");
}

TEST_F(CaptionBarTest, UpdateThemeTakesTheKitColoursOfTheMoment)
{
    ASSERT_EQ(build("<CaptionBar Name=\"bar\" Text=\"Title\"/>"), S_OK);
    const CXTPPaintManager& paint = CXTPPaintManager::instance();
    EXPECT_EQ(caption(u"bar").GetBorderColor(), paint.GetXtremeColorRef(15));
    EXPECT_EQ(caption(u"bar").GetFaceColor(), paint.GetXtremeColorRef(16));
    EXPECT_EQ(caption(u"bar").GetTextColor(), paint.GetXtremeColorRef(5));

    // a changed colour scheme shows after UpdateTheme
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(changed);
    control(u"bar")->UpdateTheme();
    EXPECT_EQ(caption(u"bar").GetTextColor(), COLORREF(0x563412));
    QApplication::setPalette(before);
}
