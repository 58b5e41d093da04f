// The rich control library: the names OmnivellGetObject serves, the type each
// control reports before Create, and the registration of its classes.
#include "RichControlTestSupport.h"

#include <framework/testing/KvControlModule.h>

// Checks the control module from its two entrances: by name through m_getObject, and by ProgID or
// class id after regsvr has registered it. The fixture hands the module's path to its base class,
// and the registration test passes the same path to regsvr. Both tests walk a table, with
// SCOPED_TRACE naming the row that failed. The two sets of names differ: Fennick.ComboBoxItem is
// refused by the factory yet must be registered.
class FennickLibraryTest : public KvControlLibraryTest<RichControlTest> {
protected:
    FennickLibraryTest() : KvControlLibraryTest(KV_FENNICK_MODULE) {}
};

TEST_F(FennickLibraryTest, FactoryNamesAndTheirTypesBeforeCreate)
{
    struct Case {
        const char16_t* name;
        HRESULT expected;
        const char16_t* type; // the type text before Create
    };
    const Case kCases[] = {
        {u"Fennick.DCaptionBar", S_OK, u"CaptionBar"},
        {u"FENNICK.dcaptionbar", S_OK, u"CaptionBar"}, // any case
        {u"Fennick.DColorPicker", S_OK, u"ColorPicker"},
        {u"Fennick.DComboBox", S_OK, u"ComboBox"},
        {u"fennick.dhotkey", S_OK, u"HotKey"},
        // item classes and names of the simple library are not served
        {u"Fennick.ComboBoxItem", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.ListViewItems", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.ReportControlRow", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.DButton", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"Fennick.DCaptionBar.1", CLASS_E_CLASSNOTAVAILABLE, nullptr},
        {u"", CLASS_E_CLASSNOTAVAILABLE, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        CComPtr<IDispatch> made;
        // An ASSERT ends the whole test, so the rows after a mismatch are not run.
        ASSERT_EQ(m_getObject(c.name, &made), c.expected);
        if (c.expected != S_OK) {
            // A refused name must also leave the output pointer empty. Stopping here keeps the
            // null type text of these rows from being read.
            EXPECT_FALSE(made);
            continue;
        }
        CComPtr<IDControl> control;
        ASSERT_EQ(made.QueryInterface(&control.p), S_OK);
        CComBSTR type;
        control->get_type(&type);
        EXPECT_EQ(KvBstrToUtf8(type), utf16ToUtf8(c.type));
    }
    CComPtr<IDispatch> none;
    // A null name is a bad argument, whereas the empty name in the table is merely a class that is
    // not available.
    EXPECT_EQ(m_getObject(nullptr, &none), E_INVALIDARG);
}

TEST_F(FennickLibraryTest, RegistrationWritesEveryClassWithItsProgId)
{
    // This has to run first, because the lookups below read what the registration wrote.
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_FENNICK_MODULE}), 0);
    struct Case {
        const char16_t* progId;
        const CLSID* clsid;
    };
    // The plain ProgID and the one ending in .1 must both lead to the same class id.
    const Case kCases[] = {
        {u"Fennick.DCaptionBar", &CLSID_DCaptionBar},
        {u"Fennick.DCaptionBar.1", &CLSID_DCaptionBar},
        {u"Fennick.DColorPicker", &CLSID_DColorPicker},
        {u"Fennick.DComboBox", &CLSID_DComboBox},
        {u"Fennick.ComboBoxItem", &CLSID_ComboBoxItem},
        {u"Fennick.DHotKey", &CLSID_DHotKey},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.progId));
        CLSID found{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &found), S_OK);
        EXPECT_TRUE(IsEqualGUID(found, *c.clsid));
    }
    // a registered class is made by its class id as well
    CComPtr<IDCaptionBar> bar;
    EXPECT_EQ(bar.CoCreateInstance(CLSID_DCaptionBar), S_OK);
    EXPECT_TRUE(bar);
}
