// KvDialogProgram: the runner calls of the kvdialog program.
#include "KvDialogProgram.h"

#include "CEngineDialog.h"
#include "CJAXDialog.h"

#include <TextConv.h>

#include <QCoreApplication>

std::optional<KvDialogProgram::Options> KvDialogProgram::parse(const std::vector<std::string>& arguments,
                                                               std::string& error)
{
    Options options;
    for (const std::string& argument : arguments) {
        if (argument == "--modeless")
            options.modeless = true;
        else if (!argument.empty() && argument[0] == '-') {
            error = "unknown option " + argument;
            return std::nullopt;
        } else if (options.file.empty())
            options.file = argument;
        else {
            error = "only one definition file is shown";
            return std::nullopt;
        }
    }
    if (options.file.empty()) {
        error = "usage: kvdialog FILE [--modeless]";
        return std::nullopt;
    }
    return options;
}

HRESULT KvDialogProgram::show(const Options& options)
{
    m_runner = nullptr;
    HRESULT hr = CJAXDialog::_createInstance(nullptr, IID_IJAXDialog, reinterpret_cast<void**>(&m_runner.p));
    if (FAILED(hr) || !m_runner)
        return FAILED(hr) ? hr : E_FAIL;
    CComBSTR file(utf8ToUtf16(options.file));
    m_runner->SetPath(file);
    hr = m_runner->ShowDialog(file, options.modeless ? VARIANT_FALSE : VARIANT_TRUE, &m_result);
    return hr;
}

CEngineDialog* KvDialogProgram::window() const
{
    CEngineDialog* window = m_runner ? static_cast<CJAXDialog*>(m_runner.p)->currentWindow() : nullptr;
    return window && !window->destroyed() ? window : nullptr;
}

void KvDialogProgram::whenClosed(std::function<void()> done)
{
    CEngineDialog* shown = m_runner ? static_cast<CJAXDialog*>(m_runner.p)->currentWindow() : nullptr;
    if (shown && !shown->destroyed()) {
        // runs only while the window object exists (it is the call's context)
        shown->setOnDestroyed([this, shown, done = std::move(done)] {
            m_result = tagEDialogResult(shown->dialogResult());
            if (done)
                done();
        });
        return;
    }
    // gone already (destroyed while it loaded): its result is known now, but
    // done still comes from the event loop, as it does for a window that
    // closes later; a caller that enters the loop after this call (kvdialog)
    // would otherwise wait in it for ever
    if (shown)
        m_result = tagEDialogResult(shown->dialogResult());
    if (done)
        QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
}
