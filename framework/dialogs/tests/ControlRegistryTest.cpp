// The control registry and the enumerations read from the descriptor files of
// the "Controls" folder beside the runtime library: a copy of Paneron.so in
// the test folder with descriptors of the test's own, registered in the test's
// registry. Scripts see the enumerations and make registered controls with
// createControl.
#include "PaneronTestSupport.h"

#include <filesystem>
#include <fstream>

class ControlRegistryTest : public PaneronTest {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = m_scratch / "loaderless/Paneron";
        std::filesystem::create_directories(folder / "Controls/sub.xml");
        std::filesystem::create_directories(folder / "Controls/plain");
        std::filesystem::copy_file(KV_PANERON_MODULE, folder / "Paneron.so");
        const std::pair<const char*, const char*> kFiles[] = {
            {"10_button.xml", "<control name=\"Button\" progid=\"Paneron.DPanel\" type=\"COM\">"
                              "<enum name=\"ButtonStyle\"><enumerator name=\"Push\" value=\"0\"/>"
                              "<enumerator name=\"Flat\" value=\"2\"/></enum></control>"},
            {"20_again.xml", "<control name=\"Button\" progid=\"No.Such.Control\"/>"},
            {"30_lower.XML", "<control name=\"button\" progid=\"Paneron.DPanel\" type=\"com\"/>"},
            {"40_ocx.xml", "<control name=\"Ocx\" progid=\"Paneron.DPanel\" type=\"ocx\">"
                           "<enum name=\"OcxKind\" type=\"String\"><enumerator name=\"A\" value=\"a\"/></enum></control>"},
            {"50_broken.xml", "<control name=\"Broken\""},
            {"60_noprogid.xml", "<control name=\"Lost\"/>"},
            {"notes.txt", "<control name=\"Text\" progid=\"Paneron.DPanel\"/>"},
            {"sub.xml/70_inner.xml", "<control name=\"Inner\" progid=\"Paneron.DPanel\"/>"},
            {"plain/80_deep.xml", "<control name=\"Deep\" progid=\"Paneron.DPanel\"/>"},
        };
        for (const auto& [name, text] : kFiles)
            std::ofstream(folder / "Controls" / name) << text;
        m_module = (folder / "Paneron.so").string();
        PaneronTest::SetUp();
    }
    std::string panelModulePath() override { return m_module; }

    std::string m_module;
};

TEST_F(ControlRegistryTest, EnumerationsOfEveryDescriptorAreScriptGlobals)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\"/><script>"
                  "function enums() { return [typeof ButtonStyle, ButtonStyle.Push, ButtonStyle.Flat,"
                  " OcxKind.A].join(','); }</script></dialog>"),
              S_OK);
    EXPECT_EQ(text(u"enums"), "object,0,2,a");
}

TEST_F(ControlRegistryTest, CreateControlMakesRegisteredControlsByTheirExactName)
{
    ASSERT_EQ(run("<dialog><Form Name=\"main\"/><script>"
                  "function make(name) { try { var c = createControl(name, main); return c.type; }"
                  " catch (e) { return 'refused'; } }"
                  "function badParent() { try { createControl('Button', 5); } catch (e) { return 'refused'; } }"
                  "</script></dialog>"),
              S_OK);
    const std::size_t before = m_host->registered.size();
    EXPECT_EQ(text(u"make", {CComVariant(u"Button")}), "panel"); // the first descriptor keeps the name
    EXPECT_EQ(m_host->registered.size(), before + 1);           // registered with the window
    EXPECT_EQ(text(u"make", {CComVariant(u"button")}), "panel"); // a different type of its own
    EXPECT_EQ(text(u"make", {CComVariant(u"BUTTON")}), "refused");
    EXPECT_EQ(text(u"make", {CComVariant(u"Ocx")}), "refused");   // another type: enumerations only
    EXPECT_EQ(text(u"make", {CComVariant(u"Broken")}), "refused");
    EXPECT_EQ(text(u"make", {CComVariant(u"Lost")}), "refused");
    EXPECT_EQ(text(u"make", {CComVariant(u"Text")}), "refused");  // not an ".xml" file
    EXPECT_EQ(text(u"make", {CComVariant(u"Inner")}), "panel");
    EXPECT_EQ(text(u"make", {CComVariant(u"Deep")}), "panel");    // every sub-folder is read
    EXPECT_EQ(text(u"badParent"), "refused");
    // made this way a control has no name entry: the script does not find it by name
    CComPtr<IDControl> none = control(u"");
    EXPECT_FALSE(none);
}
