// kvsetup-host as a program: an unattended run goes through every page with
// the variables file merged over its defaults and prints the plug-in's flags;
// a variables file it cannot take stops it before the plug-in is loaded; the
// pending file operations are carried out before the plug-in checks the
// install folder against them.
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

TEST_F(SetupTest, HostCarriesOutPendingOperationsBeforeThePluginChecksTheFolder)
{
    registerJScript();
    const std::string install = m_scratch / "install";
    std::filesystem::create_directories(install);
    ScratchFolder::writeFile(install + "/old.so", "old");
    ScratchFolder::writeFile(install + "/gone.txt", "x");
    ScratchFolder::writeFile(install + "/taken.so", "taken");
    const std::string variables = m_scratch / "vars.txt";
    ScratchFolder::writeFile(variables, "<InstallDir>=" + install + "\n");
    const char* sessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const std::string failing = install + "/old.so" + '\0' + install + "/taken.so" + '\0';
    setMachineString(sessionManager, "PendingFileRenameOperations",
                     install + "/gone.txt" + '\0' + '\0' + failing + '\0', REG_MULTI_SZ);
    // the delete is done; the rename onto a file that exists stays pending, so page 7 refuses the folder
    CProgramRun run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--variables", variables, "--run"});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.output.find("box: "), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(install + "/gone.txt"));
    EXPECT_EQ(ScratchFolder::readFile(install + "/taken.so"), "taken");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_READ, &key), 0);
    std::string kept(1024, '\0');
    DWORD size = DWORD(kept.size());
    EXPECT_EQ(RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(kept.data()), &size), 0);
    RegCloseKey(key);
    kept.resize(size);
    EXPECT_EQ(kept, failing + '\0');
    // once the target is free the next start carries the rename out, and the folder is allowed
    std::filesystem::remove(install + "/taken.so");
    run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--variables", variables, "--run"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output.find("box:"), std::string::npos) << run.output;
    EXPECT_EQ(ScratchFolder::readFile(install + "/taken.so"), "old");
    EXPECT_FALSE(std::filesystem::exists(install + "/old.so"));
    EXPECT_FALSE(machineValueExists(sessionManager, "PendingFileRenameOperations"));
    // the host's work comes before the plug-in's check in the install log
    const std::string log = installLog();
    const std::size_t renamed = log.rfind("kvsetup-host: Renaming \"" + install + "/old.so\"");
    const std::size_t checked = log.rfind("Orsolo.dll: Checking pending rename operations");
    ASSERT_NE(renamed, std::string::npos) << log;
    ASSERT_NE(checked, std::string::npos) << log;
    EXPECT_LT(renamed, checked);
    EXPECT_NE(log.find("kvsetup-host: Deleting \"" + install + "/gone.txt\""), std::string::npos);
}
