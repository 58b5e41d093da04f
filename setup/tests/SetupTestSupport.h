// SetupTestSupport: what the set-up tests share: the framework test folder
// (registry, home and XDG folders of the test), one offscreen application,
// message boxes recorded and answered, the installer host with the real
// Orsolo.so loaded, the machine hive's values, the install log, and child
// programs (kvsetup-host, KVUninst, the stubs) started with an argument
// vector and waited for. Test code only; the test's (user-interface) thread.
#pragma once

#include <core/tests/GuiTestSupport.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <host/CInstallerHost.h>
#include <host/CWizard.h>
#include <host/CWizardPage.h>

#include <FileRead.h>
#include <MessageBoxService.h>
#include <Registry.h>
#include <Spawn.h>
#include <SystemVersions.h>

#include <memory>
#include <string>
#include <vector>

class SetupTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        KvFrameworkTest::SetUp();
        setEnv("KORVANE_COMMON_DATA", m_scratch / "common");
        setEnv("KV_SETUP_STUB_RECORD", recordFile());
        m_previousBoxHandler = KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
            m_boxes.push_back(request);
            return KvMessageBoxDefaultAnswer(request.type);
        });
    }
    void TearDown() override
    {
        m_wizard.reset();
        m_host.reset();
        KvSetMessageBoxHandler(m_previousBoxHandler);
        KvSetSystemVersions(std::nullopt);
        KvFrameworkTest::TearDown();
    }

    // The host with the plug-in loaded, its variables the defaults plus `extra`.
    CInstallerHost& host(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        CInstallerVariables variables = CInstallerVariables::defaults(binFolder());
        for (const auto& [name, value] : extra)
            variables.set(name, value);
        m_wizard.reset(); // the wizard belongs to the host that goes
        m_host.reset();
        m_host = std::make_unique<CInstallerHost>(std::move(variables));
        std::string error;
        EXPECT_TRUE(m_host->loadPlugin(KV_ORSOLO, &error)) << error;
        return *m_host;
    }
    // The wizard of the current host (made on first use).
    CWizard& wizard()
    {
        if (!m_wizard)
            m_wizard = std::make_unique<CWizard>(*m_host);
        return *m_wizard;
    }
    // Shows the page of that number in the wizard (WM_INITDIALOG) and runs the posted messages.
    CWizardPage* showPage(int number)
    {
        const std::vector<int>& order = CWizard::pageOrder();
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == number)
                wizard().showPageAt(int(i));
        QCoreApplication::processEvents();
        return wizard().currentPage();
    }

    void registerJScript() { ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/JScript.so"}), 0); }

    static void setMachineString(const char* keyName, const char* name, const std::string& value, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.data()), DWORD(value.size())), 0);
        RegCloseKey(key);
    }
    static bool machineValueExists(const char* keyName, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != 0)
            return false;
        DWORD type = 0, size = 0;
        const bool exists = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == 0;
        RegCloseKey(key);
        return exists;
    }

    std::string installLog() const { return ScratchFolder::readFile(m_scratch / "common/Korvane/Logs/Install.log"); }
    std::string recordFile() const { return m_scratch / "record.txt"; }
    std::string record() const { return ScratchFolder::readFile(recordFile()); }

    // A copy of the stub program at path (its RPATH is absolute, so it runs from anywhere).
    static void placeStub(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(KV_SETUP_STUB, path, std::filesystem::copy_options::overwrite_existing);
    }

    struct CProgramRun {
        int exitCode = -1;
        std::string output; // standard output
        std::string errors; // standard error
    };
    // Runs a program of ours to its end with the test's environment.
    static CProgramRun runProgram(std::vector<std::string> argv)
    {
        KvSpawnOptions options;
        options.pipeStdout = true;
        options.pipeStderr = true;
        CProgramRun run;
        std::optional<KvChild> child = spawnProgram(argv, options);
        if (!child)
            return run;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(child->stdoutFd.get(), buffer, sizeof(buffer))) > 0)
            run.output.append(buffer, std::size_t(n));
        while ((n = ::read(child->stderrFd.get(), buffer, sizeof(buffer))) > 0)
            run.errors.append(buffer, std::size_t(n));
        run.exitCode = waitForChild(child->pid);
        return run;
    }

    bool hasBoxContaining(const std::string& text) const
    {
        for (const KvMessageBoxRequest& box : m_boxes)
            if (box.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<KvMessageBoxRequest> m_boxes;
    KvMessageBoxHandler m_previousBoxHandler;
    std::unique_ptr<CInstallerHost> m_host;
    std::unique_ptr<CWizard> m_wizard;
};
