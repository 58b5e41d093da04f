// kvdialog: shows a dialog definition file for trying dialogs by hand:
// "kvdialog FILE [--modeless]". Prints the dialog's result when it closes.
#include "KvDialogProgram.h"

#include <com/ComRuntime.h>

#include <QApplication>

#include <cstdio>

// Parses the arguments, starts the COM runtime, shows the dialog and prints its result. The exit
// code is 2 for bad arguments and 1 when the runtime or the dialog fails.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvdialog"));
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<KvDialogProgram::Options> options = KvDialogProgram::parse(arguments, error);
    if (!options) {
        std::fprintf(stderr, "kvdialog: %s\n", error.c_str());
        return 2;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "kvdialog: the component runtime does not start\n");
        return 1;
    }
    KvDialogProgram program;
    const HRESULT hr = program.show(*options);
    // Success codes other than S_OK, such as S_FALSE, also count as no dialog.
    if (hr != S_OK) {
        std::fprintf(stderr, "kvdialog: %s shows no dialog (0x%08x)\n", options->file.c_str(), unsigned(hr));
        return 1;
    }
    if (options->modeless) {
        program.whenClosed([] { QApplication::quit(); });
        QApplication::exec();
    }
    std::printf("result %d\n", int(program.result()));
    // Drops what the program holds while the COM runtime is still up; the variable itself is
    // destroyed only after CoUninitialize.
    program = KvDialogProgram();
    CoUninitialize();
    return 0;
}
