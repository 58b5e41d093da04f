// kvsetup-host as a program: an unattended run goes through every page with
// the variables file merged over its defaults and prints the plug-in's flags;
// a variables file it cannot take stops it before the plug-in is loaded.
#include "SetupTestSupport.h"

TEST_F(SetupTest, UnattendedRunGoesThroughEveryPage)
{
    registerJScript();
    const std::string variables = m_scratch / "vars.txt";
    ScratchFolder::writeFile(variables, "# the installer's own\n<DlgTitle>=Korvane Setup\n<LANGUAGE>=Deutsch\n"
                                        "<InstallDir>=" + (m_scratch / "install") + "\n");
    const CProgramRun run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--variables", variables, "--run"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("flag: <SYSTEM_OK>=1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("flag: <LANGUAGE_STORED>=1\n"), std::string::npos);
    EXPECT_NE(run.output.find("flag: <COMPONENTS_REGISTERED>=1\n"), std::string::npos);
    EXPECT_EQ(run.output.find("box:"), std::string::npos);
    // page 1 chose the list's first language over the file's
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_READ, &key), 0);
    char language[64] = {};
    DWORD size = sizeof(language);
    EXPECT_EQ(RegQueryValueExA(key, "language", nullptr, nullptr, reinterpret_cast<LPBYTE>(language), &size), 0);
    RegCloseKey(key);
    EXPECT_STREQ(language, "English");
    EXPECT_NE(installLog().find("Checking pending rename operations"), std::string::npos);
}

TEST_F(SetupTest, VariablesFileThatIsRefusedStopsTheHost)
{
    const std::string variables = m_scratch / "vars.txt";
    ScratchFolder::writeFile(variables, "<DlgTitle>=ok\nno equals sign here\n");
    const CProgramRun run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--variables", variables, "--run"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("vars.txt, line 2: a line without \"=\""), std::string::npos) << run.errors;
    EXPECT_EQ(installLog(), ""); // the plug-in never ran
    EXPECT_EQ(runProgram({KV_SETUP_HOST, "--plug-in", "relative/Orsolo.so", "--run"}).exitCode, 2);
}
