// The library's process-wide objects: help beside the library, the control's
// own translation object published only when the host published none.
#include <CKorvaneViewModule.h>
#include <ViewTranslation.h>

#include <CBaseTranslateInterface.h>
#include <CConfiguration.h>
#include <KnownFolders.h>
#include <WindowMessages.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <unistd.h>

namespace {

const CString kFileKey = "Korvane.[ID_MENU_FILE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]";

class KorvaneViewModuleTest : public KvFrameworkTest {};

void s_anchor() {}

} // namespace

TEST_F(KorvaneViewModuleTest, HelpLiesBesideTheLibraryWhateverTheCurrentFolder)
{
    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(::chdir(m_scratch.path().c_str()), 0);
    CKorvaneViewModule module(reinterpret_cast<const void*>(&s_anchor));
    EXPECT_EQ(::chdir(here.c_str()), 0);
    const std::string folder = libraryFolderOf(reinterpret_cast<const void*>(&s_anchor));
    EXPECT_EQ(module.getModuleFolder().str(), folder + "/");
    EXPECT_EQ(module.getHelp().getHelpFile().str(), folder + "/" + CConfiguration::s_getHelpFilename().str());
    EXPECT_EQ(CKorvaneViewModule::instance(), &module);
    // the same messages as every other library of the process that names them
    EXPECT_EQ(module.getProgressMessage(), RegisterWindowMessageA("CKorvaneView::msg_progress"));
    EXPECT_EQ(module.getDirChangesMessage(), RegisterWindowMessageA("CKorvaneView_CImp_dir_changes_notify"));
    EXPECT_NE(module.getProgressMessage(), 0u);
    CString unit;
    module.getDriveCapacityFormat().format(1000, 2, &unit);
    EXPECT_EQ(unit.str(), "KB"); // the threshold 1000
}

TEST_F(KorvaneViewModuleTest, OwnTranslationIsPublishedWhenTheHostPublishedNone)
{
    if (lookupSharedTranslation())
        GTEST_SKIP() << "a loaded control library publishes in this process (ctest runs tests apart)";
    {
        CKorvaneViewModule module(reinterpret_cast<const void*>(&s_anchor));
        EXPECT_EQ(lookupSharedTranslation(), static_cast<ITranslateInterface*>(&module.getTranslation()));
    }
    EXPECT_EQ(lookupSharedTranslation(), nullptr); // withdrawn when the library goes
    EXPECT_EQ(CKorvaneViewModule::instance(), nullptr);
    EXPECT_EQ(getViewTranslation(), nullptr);
    EXPECT_EQ(translateText(kFileKey).str(), "ID_MENU_FILE");
}

TEST_F(KorvaneViewModuleTest, HostsPublishedTranslationWins)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
    CSharedTranslation<CBaseTranslateInterface> host; // the main frame publishes before the control loads
    {
        CKorvaneViewModule module(reinterpret_cast<const void*>(&s_anchor));
        EXPECT_EQ(lookupSharedTranslation(), static_cast<ITranslateInterface*>(&host));
        EXPECT_FALSE(module.getTranslation().isPublished());
        // the control's own object still serves its direct users
        EXPECT_EQ(translateText(kFileKey).str(), "ID_MENU_FILE"); // not loaded yet
        EXPECT_EQ(getViewTranslation(), static_cast<ITranslateInterface*>(&module.getTranslation()));
        EXPECT_TRUE(module.getTranslation().isLoaded());
        EXPECT_EQ(translateText(kFileKey).str(), "&File");
    }
    EXPECT_EQ(lookupSharedTranslation(), static_cast<ITranslateInterface*>(&host));
}
