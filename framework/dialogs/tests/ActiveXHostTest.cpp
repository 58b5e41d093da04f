// The ActiveX host from definitions: a registered control hosted at the
// element's place with its own object reachable from the script, the label
// that stands in for a control that cannot be made, and the attributes that
// create the window hidden or disabled.
#include "PaneronTestSupport.h"

#include <QLabel>

class ActiveXHostTest : public PaneronTest {
protected:
    QWidget* windowOf(const char16_t* name)
    {
        LONG_PTR handle = 0;
        control(name)->get_element(&handle);
        return CHandleTable::instance().window(std::uint32_t(handle));
    }
};

TEST_F(ActiveXHostTest, AControlThatCannotBeMadeIsReplacedByALabel)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\"><activex Name=\"ax\" ProgID=\"No.Such.Control\" Left=\"10\" Top=\"20\""
                  " Width=\"120\" Height=\"40\"/><ActiveX Name=\"unnamed\"/>"
                  "<activex Name=\"hidden\" ProgID=\"Also.Missing\" Visible=\"false\" Enabled=\"FALSE\"/></Form>"
                  "<script>function object() { return ax.Object === null || ax.Object === undefined; }</script>"
                  "</dialog>"),
              S_OK);
    ASSERT_TRUE(control(u"ax"));
    auto* label = qobject_cast<QLabel*>(windowOf(u"ax"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("ActiveX [No.Such.Control]"));
    EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(label->size(), QSize(120, 40)); // the form flows it to its own place
    CComPtr<IDActiveX> host;
    control(u"ax").QueryInterface(&host.p);
    CComPtr<IDispatch> object;
    EXPECT_EQ(host->get_Object(&object), S_FALSE);
    EXPECT_EQ(call(u"object").boolVal, VARIANT_TRUE);
    EXPECT_FALSE(control(u"unnamed")); // no ProgID: not made
    EXPECT_TRUE(windowOf(u"hidden")->isHidden());
    EXPECT_FALSE(windowOf(u"hidden")->isEnabled());
}

TEST_F(ActiveXHostTest, ARegisteredControlIsHostedAndItsObjectReachesTheScript)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/Arborel.so"}), 0);
    ASSERT_EQ(run("<dialog><Form Name=\"main\"><activex Name=\"tree\" ProgID=\"Omnivell.ArborelCtrl.1\" Left=\"0\""
                  " Top=\"0\" Width=\"200\" Height=\"150\"/></Form>"
                  "<script>function hidden() { return typeof tree.Object.ShowHiddenType; }</script></dialog>"),
              S_OK);
    ASSERT_TRUE(control(u"tree"));
    EXPECT_FALSE(qobject_cast<QLabel*>(windowOf(u"tree")));
    EXPECT_EQ(windowOf(u"tree")->size(), QSize(200, 150));
    CComPtr<IDActiveX> host;
    control(u"tree").QueryInterface(&host.p);
    CComPtr<IDispatch> object;
    ASSERT_EQ(host->get_Object(&object), S_OK);
    EXPECT_TRUE(object);
    EXPECT_EQ(text(u"hidden"), "number");
}
