// The task panel: categories from the descriptor and from scripts as folders
// of the kit's outlook-style bar, their Index, texts that do not rename
// folders, removals, and the panel's colour.
#include "RichControlTestSupport.h"

#include <framework/controls/CDTaskPanel.h>

class TaskPanelTest : public RichControlTest {
protected:
    CXTOutBarCtrl* panel()
    {
        CComPtr<IDTaskPanel> typed = as<IDTaskPanel>(u"tasks");
        return static_cast<CDTaskPanel*>(typed.p)->panelWindow();
    }
    std::string js(const std::string& code) { return text(u"run", {CComVariant(code.c_str())}); }
    std::string folders()
    {
        std::string shown;
        for (int i = 0; i < panel()->GetFolderCount(); ++i)
            shown += (i ? "," : "") + panel()->GetFolderText(i).str();
        return shown;
    }
};

TEST_F(TaskPanelTest, CategoriesAreFoldersOfTheBar)
{
    ASSERT_EQ(build("<TaskPanel Name=\"tasks\" Width=\"160\" Height=\"200\"><Categories>"
                    "<Category Text=\"Scan\" Data=\"s\"/><Category Text=\"Clean up\"/><Category Text=\"Report\"/>"
                    "</Categories></TaskPanel>",
                    "function run(code) { return String(eval(code)); }"),
              S_OK);
    EXPECT_EQ(panel()->GetBackColor(), COLORREF(0xA56E3A));
    EXPECT_EQ(panel()->GetFlags(), 0x1FCu);
    EXPECT_EQ(folders(), "Scan,Clean up,Report");
    EXPECT_EQ(js("tasks.Items.Item(0).Index + ',' + tasks.Items.Item(1).Index + ',' + tasks.Items.Item(2).Index"),
              "0,1,2");
    EXPECT_EQ(js("tasks.Items.Item(0).data + '|' + tasks.Items.Item(1).data + '|'"), "s||");

    struct Case {
        const char* call;
        const char* folders;
    };
    const Case cases[] = {
        {"tasks.Items.AddItem('Tools')", "Scan,Clean up,Report"},          // one value: no folder
        {"tasks.Items.AddItem('Tools', 1, 2)", "Scan,Clean up,Report"},    // three values
        {"tasks.Items.AddItem(4, 'x')", "Scan,Clean up,Report"},           // a text that is no string
        {"tasks.Items.AddItem('Tools', 7)", "Scan,Clean up,Report,Tools"}, // the data may be anything
        {"tasks.Items.Item(0).text = 'Scanning'", "Scan,Clean up,Report,Tools"}, // the folder keeps its caption
        {"tasks.Items.Insert(1, 'Inside', '')", "Scan,Clean up,Report,Tools"},    // inside: nothing
        {"tasks.Items.RemoveItem(1)", "Scan,Report,Tools"},
        {"tasks.Items.RemoveAll()", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        js(c.call);
        EXPECT_EQ(folders(), c.folders);
    }
    EXPECT_EQ(js("tasks.Items.Count"), "0");
}
