// KvDialogProgram: what the kvdialog program does ("kvdialog FILE
// [--modeless]"): shows a dialog definition through a dialog runner whose
// root path is the file's folder, modally or modelessly, and reports the
// result. User-interface thread.
#pragma once

#include "PaneronForms.h"

#include <com/ComPtr.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CEngineDialog;

class KvDialogProgram {
public:
    struct Options {
        std::string file;
        bool modeless = false;
    };
    // The options of the arguments (without the program name); nullopt with
    // error set for a wrong command line.
    static std::optional<Options> parse(const std::vector<std::string>& arguments, std::string& error);

    // Shows the definition; S_FALSE when the file is missing or no dialog.
    // A modal run returns when the dialog has closed (its result in result());
    // a modeless run's result is known once it has closed (whenClosed).
    HRESULT show(const Options& options);
    tagEDialogResult result() const { return m_result; }
    // The modeless window while it exists (null otherwise).
    CEngineDialog* window() const;
    // Calls done from the event loop once the modeless window has gone, also
    // when it had gone before this call (never within it), so the caller
    // enters the loop after this call; result() is then the window's result.
    // The program outlives the window.
    void whenClosed(std::function<void()> done);

private:
    CComPtr<IJAXDialog> m_runner;
    tagEDialogResult m_result = ResUnknown;
};
