// COrsoloPlugin: the entries and the page cases.
#include "COrsoloPlugin.h"

#include <common/InstallLog.h>
#include "CPendingRenames.h"
#include "CPreviousVersion.h"
#include "CRuntimeInstallDialog.h"
#include "ChildWait.h"
#include "NamedText.h"
#include "OrsoloResources.h"
#include "Test64bit.h"
#include "TestIE.h"
#include "TestJScript.h"
#include "TestWindows.h"

#include <MessageBoxService.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <Spawn.h>
#include <SystemTools.h>
#include <SystemVersions.h>
#include <TextConv.h>
#include <com/Com.h>
#include <shared/OmnivellPaths.h>

#include <QLineEdit>
#include <QListWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the installer engine's calls and keeps the state that later calls build on.
// advancedEntry has to come first: it stores the host table that variable, setVariable and setFlag
// go through, and it makes the tests. entryPoint0 then runs those tests, and onMessage shows their
// results on page 23. The install folder travels the same way: page 7 writes m_installFolder and
// page 12 reads it to find the components. Language and command texts pass between pages through
// the engine's variables rather than through members.
constexpr int kOkCommand = 1;
constexpr int kInstallFolderEdit = 10;
// The same number as kInstallFolderEdit does not clash, because pageControl is asked for an id on
// one given page.
constexpr int kLanguageList = 10;
constexpr int kMaxTitleCharacters = 256;

// UTF-8 of a variable as text for a window; text that is not valid UTF-8 gives "".
QString variableText(const std::string& bytes, int maxCharacters)
{
    if (!isValidUtf8(bytes))
        return QString();
    // The cut is made after decoding and counts UTF-16 units, not bytes, so it cannot leave half a
    // UTF-8 sequence behind.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).left(maxCharacters);
}

// The low 16 bits of a WM_COMMAND wParam carry the command id and the high bits the notification
// code: 0x00010001 gives 1, which matches kOkCommand.
int commandOf(WPARAM wParam) { return int(wParam & 0xFFFF); }

} // namespace

COrsoloPlugin& COrsoloPlugin::instance()
{
    static COrsoloPlugin s_plugin; // lives as long as the loaded plug-in
    return s_plugin;
}

const std::vector<std::string>& COrsoloPlugin::componentNames()
{
    static const std::vector<std::string> s_names = {
        "JScript.so",  "KVObjectLoader.so", "Vocabra.so",         "KVConfigWrapLib.so",          "Helpers.so",
        "KorvaneView.so", "Trelliq.so",     "Arborel.so",         "Paneron/Paneron.so",          "Paneron/Fennick.so",
        "Paneron/FennickSimple.so"};
    return s_names;
}

std::string COrsoloPlugin::variable(const char* name) const
{
    // A missing table and an empty slot in it both read as "", so callers cannot tell them from a
    // variable that is empty.
    if (!m_host || !m_host->entries[kGetVariableEntry])
        return {};
    // Copied into a string at once, so callers do not depend on how long the engine keeps its
    // buffer.
    const char* value = reinterpret_cast<InstallerGetVariable>(m_host->entries[kGetVariableEntry])(name);
    return value ? std::string(value) : std::string();
}

void COrsoloPlugin::setVariable(const char* name, const std::string& value) const
{
    // Without a table or a setter the value is dropped silently. The value goes over as a C
    // string, so it ends at its first NUL.
    if (m_host && m_host->entries[kSetVariableEntry])
        reinterpret_cast<InstallerSetVariable>(m_host->entries[kSetVariableEntry])(name, value.c_str());
}

void COrsoloPlugin::setFlag(const char* name, int value) const
{
    if (m_host && m_host->entries[kSetFlagEntry])
        reinterpret_cast<InstallerSetFlag>(m_host->entries[kSetFlagEntry])(name, value);
}

int COrsoloPlugin::advancedEntry(InstallerHost* table)
{
    // The table must be in place before the tests are made and run, since Test64bit reads its
    // variables through it. Clearing the folder and the tests lets a second call start afresh
    // instead of doubling the list.
    m_host = table;
    m_installFolder.clear();
    m_tests.clear();
    install_log::reset(); // a new installation: the common data folder is looked up again
    install_log::write("--- started ---");
    install_log::write("the platform is %d-bit", KvGetSystemVersions().isWow64 ? 64 : 32);
    // This may run the old uninstaller and show boxes. A false ends the whole process, host
    // included, without running destructors or exit handlers.
    if (!CPreviousVersion::removePrevious()) {
        install_log::write("The previous version is still installed: the installation stops");
        ::_exit(1); // as the engine's own refusal: nothing of the new version has been written
    }
    install_log::write("No previous verson installed.");
    m_tests.push_back(std::make_unique<TestWindows>());
    // The lambda looks a variable up when the test asks for it, not now. Capturing this is sound
    // because the object is the process-wide instance that also owns the test.
    m_tests.push_back(std::make_unique<Test64bit>([this](const char* name) { return variable(name); }));
    m_tests.push_back(std::make_unique<TestIE>());
    m_tests.push_back(std::make_unique<TestJScript>());
    return 1;
}

// Needs advancedEntry before it: otherwise m_tests is empty and setFlag has no table to write to.
int COrsoloPlugin::entryPoint0()
{
    install_log::write("Calling CoInitialize()...");
    // A failure is logged and the tests still run; hr is kept to decide about CoUninitialize
    // below.
    const HRESULT hr = CoInitialize(nullptr);
    install_log::write(SUCCEEDED(hr) ? "OK" : "FAILED");
    install_log::write("Running system tests...");
    bool isAllPassed = true;
    for (const std::unique_ptr<CSysTest>& test : m_tests)
        isAllPassed = test->execute() && isAllPassed; // every test runs, even after a failure
    install_log::write("All system tests completed: %s", isAllPassed ? "OK" : "FAILED");
    setFlag(installer_vars::kSystemOk, isAllPassed ? 1 : 0);
    install_log::write("Calling CoUninitialize()...");
    // Balances only a successful CoInitialize. S_FALSE, given when COM was already initialised on
    // this thread, counts as success and needs its CoUninitialize too.
    if (SUCCEEDED(hr))
        CoUninitialize();
    install_log::write("OK");
    return 1;
}

// Dispatches on message and page number. The page 7 check is the one case that can return 1, after
// a refused folder; the other cases fall through to 0, as does a handle with no widget behind it.
int COrsoloPlugin::onMessage(HWND pageHandle, UINT message, WPARAM wParam, LPARAM, int pageNumber)
{
    QWidget* page = windowOf(pageHandle);
    if (!page)
        return 0;
    // Posting puts the title off until this call has returned: the message comes back through
    // onMessage in a later turn of the event loop and is caught by the next test, whatever the
    // page number.
    if (message == WM_INITDIALOG)
        postPageMessage(pageHandle, kPostedTitleMessage, 0, 0);
    if (message == UINT(kPostedTitleMessage))
        _showTitle(page);
    // Shows verdicts that entryPoint0 worked out earlier; nothing is tested again here.
    if (pageNumber == 23 && message == WM_INITDIALOG)
        for (const std::unique_ptr<CSysTest>& test : m_tests)
            test->showResult(page);
    if (pageNumber == 7 && message == WM_COMMAND && commandOf(wParam) == kOkCommand)
        return _onInstallFolderOk(page);
    if (pageNumber == 1 && message == WM_COMMAND && commandOf(wParam) == kOkCommand)
        _onLanguageOk(page);
    if (pageNumber == 15 && message == WM_COMMAND && commandOf(wParam) == kOkCommand)
        _onRuntimeOk(page);
    // The work is done as the page opens, without waiting for OK, so a second WM_INITDIALOG for
    // page 12 would store and register again.
    if (pageNumber == 12 && message == WM_INITDIALOG)
        _onFinishInit(page);
    return 0;
}

void COrsoloPlugin::_showTitle(QWidget* page) const
{
    const QString title = variableText(variable(installer_vars::kDlgTitle), kMaxTitleCharacters);
    if (QWidget* root = page->window(); root && root != page)
        root->setWindowTitle(title);
    // The page keeps a copy of the title even inside a wizard window, because _onRuntimeOk takes
    // its dialog caption from page->windowTitle().
    page->setWindowTitle(title);
}

int COrsoloPlugin::_onInstallFolderOk(QWidget* page)
{
    auto* edit = qobject_cast<QLineEdit*>(pageControl(page, kInstallFolderEdit));
    if (!edit)
        return 0;
    std::string folder = fromQString(edit->text());
    // "/opt/kv/" becomes "/opt/kv", while "/" stays whole because of the size test; without that
    // test the root would turn into an empty folder.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Stored before the check, so a refused folder stays here until the next OK on page 7 replaces
    // it. An empty text is allowed by the check and makes page 12 register nothing.
    m_installFolder = folder;
    if (CPendingRenames::check(folder) == CPendingRenames::Verdict::Allowed)
        return 0;
    const QString app = variableText(variable(installer_vars::kDlgAppName), kMaxTitleCharacters);
    const QString caption = variableText(variable(installer_vars::kInstallationProblem), kMaxTitleCharacters);
    // The box names the folder as the user typed it, with its trailing "/", not the trimmed copy.
    const QString text = fillNamedText(variableText(variable(installer_vars::kInstallationProblemText), 1024),
                                       {{QStringLiteral("app"), app}, {QStringLiteral("folder"), edit->text()}});
    KvMessageBox(text.toUtf8().constData(), caption.toUtf8().constData(), MB_OK | MB_ICONWARNING);
    // Puts the cursor behind the typed text and gives the field the focus, so the path can be
    // corrected at once; the 1 below reports the refusal to the engine.
    edit->setCursorPosition(int(edit->text().size()));
    edit->setFocus();
    return 1;
}

void COrsoloPlugin::_onLanguageOk(QWidget* page) const
{
    auto* list = qobject_cast<QListWidget*>(pageControl(page, kLanguageList));
    // With no list or no selection the engine's language variable keeps the value it had.
    if (!list || list->selectedItems().isEmpty())
        return;
    // UTF-8 from the page on: the registry gets the very bytes
    setVariable(installer_vars::kLanguage, fromQString(list->selectedItems().front()->text().left(255)));
}

void COrsoloPlugin::_onRuntimeOk(QWidget* page) const
{
    const std::string commandText = variable(installer_vars::kRuntimePackage);
    // Split before "%r" is filled in, so a resource folder with a space stays inside one argument:
    // "%r/setup -q" with "/media/my disc" gives "/media/my disc/setup" and "-q".
    std::vector<std::string> command = CSystemTools::splitTemplate(commandText);
    if (command.empty()) {
        install_log::write("No runtime package configured: nothing to install");
        return;
    }
    const std::string resources = variable(installer_vars::kResourceDir);
    // The search goes on behind the inserted text, so a "%r" within the folder's own name is not
    // expanded again. With "/media/my disc" put in at 0, the next search starts at 14.
    for (std::string& word : command)
        for (std::size_t at = word.find("%r"); at != std::string::npos; at = word.find("%r", at + resources.size()))
            word.replace(at, 2, resources);
    const QString caption = page->windowTitle().left(255);
    CRuntimeInstallDialog dialog(caption, std::move(command), page);
    const CPackageRunner::Outcome outcome = dialog.run();
    const QByteArray boxCaption = caption.toUtf8();
    // Only the two failures show a box. No outcome is passed back, so onMessage answers 0 and the
    // wizard may go on after a failure or a cancel as well.
    switch (outcome.status) {
    case CPackageRunner::Status::Finished:
        install_log::write("The runtime package is installed (exit code %d)", outcome.exitCode);
        break;
    case CPackageRunner::Status::Cancelled:
        install_log::write("The runtime package installation was cancelled");
        break;
    case CPackageRunner::Status::Failed: {
        const std::string text =
            "The system components could not be installed: the package ended with exit code " +
            std::to_string(outcome.exitCode) + ".";
        KvMessageBox(text.c_str(), boxCaption.constData(), MB_OK | MB_ICONERROR);
        break;
    }
    // startError is an errno value; CPackageRunner sets EINVAL when the command's first word is
    // not an absolute path.
    case CPackageRunner::Status::StartFailed: {
        const std::string text = std::string("The system components could not be installed: the package could not "
                                             "be started (") + std::strerror(outcome.startError) + ").";
        KvMessageBox(text.c_str(), boxCaption.constData(), MB_OK | MB_ICONERROR);
        break;
    }
    }
}

bool COrsoloPlugin::_storeUserLanguage() const
{
    std::string language = variable(installer_vars::kLanguage);
    if (language.empty())
        language = "English"; // what the program reads for a missing value
    CRegistryKey key;
    // Opens the key when it exists and creates it otherwise, so a first installation and a
    // repeated one take the same path.
    const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_WRITE, nullptr, key.out(), nullptr);
    if (rc != ERROR_SUCCESS) {
        install_log::write("FAILED to create product key in current user: 0x%08x", unsigned(rc));
        return false;
    }
    // The size of a REG_SZ value includes its closing NUL: "English" has 7 letters and is stored
    // as 8 bytes.
    const LONG set = RegSetValueExA(key.get(), "language", 0, REG_SZ, reinterpret_cast<const BYTE*>(language.c_str()),
                                    DWORD(language.size() + 1));
    if (set != ERROR_SUCCESS) {
        install_log::write("FAILED to store the language: 0x%08x", unsigned(set));
        return false;
    }
    return true;
}

bool COrsoloPlugin::_registerComponents() const
{
    // Empty when page 7 was not confirmed or its field was blank. That counts as success, so page
    // 12 shows no failure box.
    if (m_installFolder.empty()) {
        install_log::write("No install folder: nothing to register");
        return true;
    }
    std::string tool = variable(installer_vars::kSystemDir);
    // The tool must have an absolute path; AppendPath extends the string in place, so from here on
    // it names the program itself.
    if (tool.empty() || tool.front() != '/' || !AppendPath(tool, "kvregsvr")) {
        install_log::write("FAILED: no registration tool in \"%s\"", tool.c_str());
        return false;
    }
    bool isAllRegistered = true;
    // A component that fails clears the result but does not stop the loop, so the remaining ones
    // still get their turn.
    for (const std::string& name : componentNames()) {
        std::string module = m_installFolder;
        if (!AppendPath(module, name))
            continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link in a component's place is passed over
        // just like an absent file.
        if (::lstat(module.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue; // not part of this installation
        install_log::write("Registering \"%s\"...", module.c_str());
        // The arguments go over as a vector without a shell, so spaces in the install folder need
        // no quoting.
        const std::optional<KvChild> child = spawnProgram({tool, "-s", module});
        if (!child) {
            install_log::write("FAILED: 0x%08x: %s", unsigned(errno), std::strerror(errno));
            isAllRegistered = false;
            continue;
        }
        install_log::write("OK, waiting...");
        // The limit of 300000 ms is five minutes for each component, not for the whole list:
        // eleven that all hang would take 55 minutes.
        const std::optional<int> status = waitForChildPumping(child->pid, kRegistrationTimeoutMs);
        if (!status) {
            install_log::write("FAILED: the registration did not end in time");
            ::kill(child->pid, SIGKILL);
            // A killed child still has to be collected or it stays a zombie; doing so in the
            // background lets the loop move on.
            reapInBackground(child->pid);
            isAllRegistered = false;
            continue;
        }
        install_log::write("OK: %d", *status);
        // A non-zero exit status counts as a failed registration, though the tool itself ran to
        // its end.
        if (*status != 0)
            isAllRegistered = false;
    }
    return isAllRegistered;
}

void COrsoloPlugin::_onFinishInit(QWidget*) const
{
    // The two steps are independent: a language that cannot be stored sets its flag to 0, and the
    // components are registered all the same.
    const bool isLanguageStored = _storeUserLanguage();
    setFlag(installer_vars::kLanguageStored, isLanguageStored ? 1 : 0);
    const bool isRegistered = _registerComponents();
    setFlag(installer_vars::kComponentsRegistered, isRegistered ? 1 : 0);
    // Only this failure is shown to the user here; a language that was not stored is reported
    // through its flag and the log.
    if (!isRegistered) {
        const std::string text =
            std::string("Failed to register installed components. The installation of Omnivell for Windows wasn't "
                        "completed.\n\nYou may try to run the installation again later. If the problem persists "
                        "please contact product support at ") +
            orsolo_resources::kSupportAddress + ".";
        KvMessageBox(text.c_str(), orsolo_resources::kFrameworkCaption, MB_OK | MB_ICONERROR);
    }
}
