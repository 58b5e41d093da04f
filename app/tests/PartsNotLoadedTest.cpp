// A part of the program that cannot be loaded (the view control's module not
// registered; the modules beside the object loader missing, so the drives
// pane, the address bar, the About box and the Options dialog cannot be made): logged with its HRESULT,
// named to the user in one message, and the program goes on without it.
#include "AppTestSupport.h"

#include <core/tests/WarningLog.h>

#include <CAddressBarPane.h>
#include <CMainFrame.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <platform/tests/RecordingMessageBoxes.h>

#include <filesystem>
#include <regex>
#include <vector>

using namespace korvane;

namespace {

class PartsNotLoadedTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        m_folder = m_scratch / "Fixture";
        std::filesystem::create_directories(m_folder);
        ScratchFolder::writeFile(m_folder + "/b.txt", "b");
    }
    void TearDown() override
    {
        KorvaneAppTest::TearDown();
    }

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        EXPECT_TRUE(frame->create()) << "the frame is made without the part";
        frame->showMainWindow();
        return frame;
    }

    // The HRESULT the log line of that part gives ("0x80040154"), or empty when
    // it logged no line or more than one.
    static std::string loggedCode(const CWarningLog& log, const std::string& part)
    {
        const std::vector<std::string> lines = log.linesWith(part + " could not be loaded: 0x");
        std::smatch code;
        if (lines.size() != 1 || !std::regex_search(lines.front(), code, std::regex("0x[0-9a-f]{8}")))
            return {};
        return code.str();
    }

    std::string m_folder;
    CRecordingMessageBoxes m_boxes;
};

} // namespace

TEST_F(PartsNotLoadedTest, AViewControlThatIsNotRegisteredIsLoggedAndNamedOnce)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", KV_KORVANEVIEW_MODULE}), 0);
    CWarningLog log;
    auto frame = makeFrame();
    const std::string code = loggedCode(log, "the folder view");
    ASSERT_FALSE(code.empty()) << "one log line with the HRESULT";
    EXPECT_EQ(code.substr(0, 3), "0x8") << "a failure code";
    ASSERT_EQ(m_boxes.size(), 1u) << "one message";
    const std::string& text = m_boxes.front().text;
    EXPECT_NE(text.find("could not be loaded"), std::string::npos) << text;
    EXPECT_NE(text.find("the folder view (" + code), std::string::npos) << text;
    EXPECT_EQ(text.find("ID_"), std::string::npos) << "translated: " << text;
    EXPECT_EQ(m_boxes.front().caption, "Korvane");
    EXPECT_EQ(m_boxes.front().type & MB_ICONMASK, MB_ICONWARNING);

    // the program goes on: no view, the other parts there and the commands routed
    EXPECT_FALSE(frame->getView()->hasControl());
    EXPECT_NE(frame->getAddressBar(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    closeFrame(frame);
    EXPECT_EQ(m_boxes.size(), 1u) << "closing without the view says nothing";
}

TEST_F(PartsNotLoadedTest, ModulesMissingBesideTheLoaderAreNamedInOneMessageAtStartAndOnePerCommand)
{
    // a program folder's loader with only the translation tables' module beside
    // it: the tree, the address bar, the About box and the dialog runner are missing
    const std::string folder = m_scratch / "bin";
    std::filesystem::create_directories(folder);
    for (const char* module : {"KVObjectLoader.so", "Vocabra.so"})
        std::filesystem::copy_file(binFolder() + "/" + module, folder + "/" + module);
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", folder + "/KVObjectLoader.so"}), 0);
    CWarningLog log;
    auto frame = makeFrame();
    const std::string barCode = loggedCode(log, "the address bar");
    ASSERT_FALSE(barCode.empty());
    ASSERT_EQ(m_boxes.size(), 1u) << "one message for all the parts of the start";
    const std::string& text = m_boxes.front().text;
    EXPECT_EQ(text.find("ID_"), std::string::npos) << "translated: " << text;
    EXPECT_NE(text.find("the address bar (" + barCode), std::string::npos) << text;
    ASSERT_NE(frame->getTreePane().getTreeCtrl(), nullptr) << "the pane is there, empty";
    EXPECT_FALSE(frame->getTreePane().getTreeCtrl()->hasControl());
    const std::string treeCode = loggedCode(log, "the drives pane");
    ASSERT_FALSE(treeCode.empty());
    EXPECT_NE(text.find("the drives pane (" + treeCode), std::string::npos) << text;
    EXPECT_EQ(frame->getAddressBar(), nullptr);
    EXPECT_TRUE(frame->getView()->hasControl()) << "the view is not made by the loader";

    // the About command: its own message, once per command, and the frame stays
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_APP_ABOUT));
    const std::string aboutCode = loggedCode(log, "the About box");
    ASSERT_FALSE(aboutCode.empty());
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_NE(m_boxes.back().text.find("the About box (" + aboutCode), std::string::npos) << m_boxes.back().text;
    EXPECT_EQ(m_boxes.back().text.find("the address bar"), std::string::npos) << "the start's parts are not named again";
    // the Options command likewise
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_OPTIONS));
    const std::string optionsCode = loggedCode(log, "the Options dialog");
    ASSERT_FALSE(optionsCode.empty());
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_NE(m_boxes.back().text.find("the Options dialog (" + optionsCode), std::string::npos) << m_boxes.back().text;
    EXPECT_TRUE(frame->isVisible());
    closeFrame(frame);
    EXPECT_EQ(m_boxes.size(), 3u);
}
