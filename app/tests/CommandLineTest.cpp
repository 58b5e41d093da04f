// The command line as the program reads it: start folder (existing, missing,
// with a trailing quote, without a trailing separator), the two switches in
// their accepted spellings, and switches the program does not know.
#include <CMyCommandLine.h>

#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One row of the table below. The name becomes the last part of the test's name, so it must be
// unique and hold only letters, digits or underscores; an empty startFolder means that none is
// expected.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the fixture folder
    std::string startFolder;            // "@/" : the fixture folder with a separator
    bool noExplorer;
    bool noDrivesAutostart;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// Replaces only the first "@"; text without one, such as "" or "/", comes back unchanged. With the
// folder "/tmp/s/Data", "@/missing" becomes "/tmp/s/Data/missing".
std::string expand(const std::string& text, const std::string& folder)
{
    std::string result = text;
    if (const auto at = result.find('@'); at != std::string::npos)
        result.replace(at, 1, folder);
    return result;
}

} // namespace

TEST_P(CommandLineTest, ReadsStartFolderAndSwitches)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Data";
    std::filesystem::create_directory(folder);
    // The file has to exist, so that the "@file" row is turned down for not being a folder rather
    // than for being missing.
    ScratchFolder::writeFile(scratch / "file.txt", "x");

    const CommandLineCase& c = GetParam();
    std::vector<std::string> arguments;
    // "@file" is compared whole before expand sees it; expand would turn it into the folder's path
    // with "file" stuck on its end.
    for (const std::string& argument : c.arguments)
        arguments.push_back(argument == "@file" ? scratch / "file.txt" : expand(argument, folder));
    CMyCommandLine commandLine;
    commandLine.parse(arguments);

    // The expected text goes through expand as well, because the scratch path is known only at run
    // time.
    EXPECT_EQ(CMyCommandLine::startFolderFor(commandLine.fileName()).str(), expand(c.startFolder, folder));
    EXPECT_EQ(commandLine.isNoExplorer(), c.noExplorer);
    EXPECT_EQ(commandLine.isNoDrivesAutostart(), c.noDrivesAutostart);
}

// A leading slash can begin a switch or a path: "/noexplorer" sets its flag, while "/" alone is
// the root folder and gets no second separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, "", false, false},
        CommandLineCase{"ExistingFolder", {"@"}, "@/", false, false},
        CommandLineCase{"ExistingFolderWithSeparator", {"@/"}, "@/", false, false},
        CommandLineCase{"TrailingQuote", {"@/\""}, "@/", false, false},
        CommandLineCase{"MissingFolder", {"@/missing"}, "", false, false},
        CommandLineCase{"AFileIsNoStartFolder", {"@file"}, "", false, false},
        CommandLineCase{"LoneQuote", {"\""}, "", false, false},
        CommandLineCase{"RootFolder", {"/"}, "/", false, false},
        CommandLineCase{"DashSwitches", {"-noexplorer", "-no_drives_autostart"}, "", true, true},
        CommandLineCase{"SlashSwitchesAndFolder", {"/noexplorer", "@", "/no_drives_autostart"}, "@/", true, true},
        CommandLineCase{"DoubleDashSwitch", {"--no_drives_autostart"}, "", false, true},
        CommandLineCase{"SwitchesAreCaseSensitive", {"/NoExplorer", "-NO_DRIVES_AUTOSTART"}, "", false, false},
        CommandLineCase{"UnknownSwitchesAreIgnored", {"-verbose", "/x", "@"}, "@/", false, false},
        CommandLineCase{"FirstFolderWins", {"@", "/usr"}, "@/", false, false}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(CommandLineStartFolderTest, RelativeFoldersAreTakenFromTheWorkingFolder)
{
    ScratchFolder scratch;
    // The results are compared as text, so links in the scratch path are resolved first; the
    // working folder may be reported with its links already resolved.
    const std::string base = std::filesystem::canonical(scratch.path()).native();
    std::filesystem::create_directories(base + "/work/Korvane Downloads");
    std::filesystem::create_directory(base + "/other");
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(base + "/work");
    struct Case {
        std::string name;
        std::string startFolder;
    } cases[] = {
        {"Korvane Downloads", base + "/work/Korvane Downloads/"},
        {"Korvane Downloads/", base + "/work/Korvane Downloads/"},
        {"./Korvane Downloads\"", base + "/work/Korvane Downloads/"},
        {".", base + "/work/"},
        {"../other", base + "/other/"},
        {"missing", ""},
    };
    // EXPECT rather than ASSERT: a failing case must not leave the test before the working folder
    // is restored.
    for (const Case& c : cases)
        EXPECT_EQ(CMyCommandLine::startFolderFor(c.name).str(), c.startFolder) << c.name;
    std::filesystem::current_path(previous);
}
