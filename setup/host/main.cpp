// kvsetup-host: the installer engine of this system, a small host that
// carries out the machine hive's pending file operations (the system's work
// at its next start: common/PendingRenameRun.h), then loads the installer
// plug-in (Orsolo.so beside it, or --plug-in PATH), hands it the callback
// table over its variables (the defaults, merged with --variables FILE),
// runs its entries and shows the wizard. With --run it
// goes through every page without a person (offscreen as well): message
// boxes are answered by their default button and printed, and the flags the
// plug-in set are printed at the end. Exit code 0 when the wizard finished,
// 1 when it was cancelled, 2 for bad arguments or a plug-in that cannot be
// loaded.
#include "CInstallerHost.h"
#include "CInstallerVariables.h"
#include "CWizard.h"

#include <common/PendingRenameRun.h>

#include <FileRead.h>
#include <KnownFolders.h>
#include <MessageBoxService.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::string plugin = CInstallerHost::defaultPluginPath();
    std::string variablesFile;
    bool isUnattended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--plug-in" && i + 1 < argc) { // not "--plugin": Qt takes that one itself
            plugin = argv[++i];
        } else if (argument == "--variables" && i + 1 < argc) {
            variablesFile = argv[++i];
        } else if (argument == "--run") {
            isUnattended = true;
        } else {
            std::fprintf(stderr, "usage: kvsetup-host [--plug-in PATH] [--variables FILE] [--run]\n");
            return 2;
        }
    }
    CInstallerVariables variables = CInstallerVariables::defaults(knownFolderPath(KnownFolder::Program));
    if (!variablesFile.empty()) {
        const std::optional<std::string> bytes = readFileBytes(variablesFile, CInstallerVariables::kMaxFileBytes + 1);
        CInstallerVariables::ParseError error;
        if (!bytes) {
            std::fprintf(stderr, "kvsetup-host: cannot read %s: %s\n", variablesFile.c_str(), std::strerror(errno));
            return 2;
        }
        if (!variables.merge(*bytes, &error)) {
            std::fprintf(stderr, "kvsetup-host: %s, line %d: %s\n", variablesFile.c_str(), error.line,
                         error.reason.c_str());
            return 2;
        }
    }
    if (isUnattended)
        KvSetMessageBoxHandler([](const KvMessageBoxRequest& request) {
            std::printf("box: %s: %s\n", request.caption.c_str(), request.text.c_str());
            std::fflush(stdout);
            return KvMessageBoxDefaultAnswer(request.type);
        });
    pending_renames::carryOut(); // before the plug-in checks the install folder against what is pending
    CInstallerHost host(std::move(variables));
    std::string error;
    if (!host.loadPlugin(plugin, &error)) {
        std::fprintf(stderr, "kvsetup-host: cannot load %s: %s\n", plugin.c_str(), error.c_str());
        return 2;
    }
    host.advancedEntry();
    host.entryPoint0();
    CWizard wizard(host);
    wizard.showPageAt(0);
    int result = 0;
    if (isUnattended) {
        while (wizard.result() != QDialog::Accepted) {
            QCoreApplication::processEvents(); // the plug-in's posted page messages
            if (!wizard.next())
                break; // a page the plug-in keeps: the run stops there
        }
        result = wizard.result() == QDialog::Accepted ? 0 : 1;
        for (const char* name : {"<SYSTEM_OK>", "<LANGUAGE_STORED>", "<COMPONENTS_REGISTERED>"})
            if (const std::optional<std::int32_t> flag = host.variables().flag(name))
                std::printf("flag: %s=%d\n", name, int(*flag));
    } else {
        wizard.show();
        result = wizard.exec() == QDialog::Accepted ? 0 : 1;
    }
    return result;
}
