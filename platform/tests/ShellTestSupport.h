// ShellTestSupport: what the shell layer's tests share: a fixture mount table
// whose volumes are folders of a scratch folder, installed as the process's
// volume table for one test, and the GUI application the icon and menu tests need.
#pragma once

#include "ScratchFolder.h"

#include <Volumes.h>
#include <shell/ItemIdList.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

class CShellFixtureVolumeSource : public IVolumeSource {
public:
    std::string m_mountInfo;
    std::map<std::string, CVfsStats> m_stats;
    std::map<std::string, CBlockDeviceInfo> m_devices;
    std::map<std::string, std::string> m_labels;

    std::optional<std::string> mountInfoText() const override { return m_mountInfo; }
    std::optional<CVfsStats> statVfs(const std::string& path) const override
    {
        const auto it = m_stats.find(path);
        if (it == m_stats.end())
            return CVfsStats{1000, 500, 4096, false};
        return it->second;
    }
    std::optional<CBlockDeviceInfo> blockDevice(const std::string& source) const override
    {
        const auto it = m_devices.find(source);
        if (it == m_devices.end())
            return std::nullopt;
        return it->second;
    }
    std::string volumeLabel(const std::string& source) const override
    {
        const auto it = m_labels.find(source);
        return it == m_labels.end() ? std::string() : it->second;
    }
};

// "/" plus two volumes inside a scratch folder: "<scratch>/data" (ext4, label
// "Data") and "<scratch>/stick" (a removable USB stick, read-only when asked).
// Installed as the process's volume table while the object lives.
class CShellFixtureVolumes {
public:
    explicit CShellFixtureVolumes(const ScratchFolder& scratch, bool isStickReadOnly = false)
        : m_data(scratch / "data"), m_stick(scratch / "stick")
    {
        ::mkdir(m_data.c_str(), 0755);
        ::mkdir(m_stick.c_str(), 0755);
        auto source = std::make_shared<CShellFixtureVolumeSource>();
        source->m_mountInfo = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "2 1 8:17 / " + m_data + " rw shared:2 - ext4 /dev/sdb1 rw\n"
                              "3 1 8:33 / " + m_stick + (isStickReadOnly ? " ro" : " rw") +
                              " shared:3 - vfat /dev/sdc1 rw\n";
        source->m_devices["/dev/sda1"] = {"sda1", "sda", false, false};
        source->m_devices["/dev/sdb1"] = {"sdb1", "sdb", false, false};
        source->m_devices["/dev/sdc1"] = {"sdc1", "sdc", true, true};
        source->m_labels["/dev/sdb1"] = "Data";
        source->m_stats[m_stick] = {1000, 500, 4096, isStickReadOnly};
        m_previous = CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(source));
    }
    ~CShellFixtureVolumes() { CVolumeTable::setDefaultTable(m_previous); }
    CShellFixtureVolumes(const CShellFixtureVolumes&) = delete;
    CShellFixtureVolumes& operator=(const CShellFixtureVolumes&) = delete;

    const std::string& data() const { return m_data; }
    const std::string& stick() const { return m_stick; }

private:
    std::string m_data;
    std::string m_stick;
    std::shared_ptr<CVolumeTable> m_previous;
};

// Icons, menus and dialogs need a GUI application; other tests may have made
// one. It ends when the test program's tests are over, before static objects
// (Qt's MIME database, font caches) would outlive it.
class CShellTestApplication : public ::testing::Environment {
public:
    explicit CShellTestApplication(std::unique_ptr<QApplication> app) : m_app(std::move(app)) {}
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

inline void kvEnsureShellTestApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "KvPlatformTests";
    static char* argv[] = {name, nullptr};
    ::testing::AddGlobalTestEnvironment(new CShellTestApplication(std::make_unique<QApplication>(argc, argv)));
}

// The bytes of a list, terminator included.
inline std::string kvPidlBytes(PCUIDLIST_RELATIVE pidl)
{
    return std::string(reinterpret_cast<const char*>(pidl), ILGetSize(pidl));
}
