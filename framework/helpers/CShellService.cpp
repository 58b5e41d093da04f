// CShellService: creation and release, programs, the clipboard, COM
// registration, archives, printers, text and URL rules, change notifications,
// windows and system values. The dialogs are in CShellServiceDialogs.cpp.
//
// Choices for this system:
// - A missing object loader fails the creation with its HRESULT (the process
//   goes on); the clipboard belongs to the application (Qt), so no hidden
//   owner window is made.
// - Registration runs kvregsvr from this library's folder by absolute path
//   with an argument vector (the library's path made absolute), and waits for
//   it; its exit status 0 is success.
// - The default printer is Qt's (CUPS); setting it writes the user's CUPS
//   options file ("Default" line, other lines kept, atomically), for a printer
//   the print system lists and whose name has no blank or control character.
//   No default printer answers E_OUTOFMEMORY as before, now with a text.
// - Environment strings expand %NAME% from the process environment; unknown
//   names stay. URL parts come from QUrl (query without "?").
// - The computer's name is the host name, read once, never cut.
// - Component categories are registry keys of the class: "Implemented
//   Categories\{catid}" below HKCR "CLSID\{clsid}".
// - The constants holders changeNotify, mb, id and dlg answer S_OK and null.
// - Change notifications go to the shell layer's in-process bus as UTF-8
//   paths (delivered on the user-interface thread after the call).
// - Broadcast messages have no receivers outside this process here: the name
//   is checked and the call answers S_OK.
#include "CShellService.h"

#include "CUnzipper.h"
#include "ProgramStart.h"
#include "ShellServiceRules.h"

#include <AtomicFile.h>
#include <FileTime.h>
#include <HandleTable.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>
#include <shell/ChangeNotify.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrinterInfo>
#include <QWidget>

#include <climits>
#include <cstring>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

HRESULT copyOut(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string utf8(BSTR text) { return utf16ToUtf8(KvBstrView(text)); }

// Shell change events (SHCNE_) the checks below name.
constexpr LONG kRenameItem = 0x00000001, kRenameFolder = 0x00020000, kAssociationChanged = 0x08000000;

// kvregsvr's exit status, -1 when it cannot be started.
int runRegsvr(const std::string& regsvr, bool unregister, const std::string& library)
{
    std::vector<std::string> args{regsvr, "-s"};
    if (unregister)
        args.push_back("-u");
    args.push_back(library);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, regsvr.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return PathRules::joinPath(cwd, path);
}

} // namespace

HRESULT CShellService::FinalConstruct()
{
    const HRESULT hr = m_loader.CoCreateInstance(CLSID_ObjectLoader);
    if (FAILED(hr) || !m_loader) {
        ReportError(DWORD(hr), "Failed to create ObjectLoader core object.");
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

void CShellService::FinalRelease()
{
    // the service does not end before every activator it started has ended
    m_activators->joinAll();
    m_loader = nullptr;
}

QWidget* CShellService::_ownerWindow(LONG winHandle)
{
    if (QWidget* window = CHandleTable::instance().window(std::uint32_t(winHandle)))
        return window;
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}

// ---------------------------------------------------------------- programs

HRESULT CShellService::Execute(LONG winHandle, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL noActivate) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return ExecuteEx(winHandle, nullptr, file, param, directory, VARIANT_FALSE, noActivate, nullptr);
    });
}

HRESULT CShellService::ExecuteEx(LONG, BSTR command, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL wait,
                                 VARIANT_BOOL noActivate, LONG* exitCode) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        KvExecuteRequest request;
        request.verb = utf8(command);
        request.file = utf8(file);
        request.parameters = utf8(param);
        request.directory = utf8(directory);
        return KvExecuteEx(request, wait, noActivate, m_activators.get(), exitCode);
    });
}

HRESULT CShellService::Sleep(USHORT millis) noexcept
{
    return KvComCall([&]() -> HRESULT {
        ::Sleep(millis);
        return S_OK;
    });
}

// ---------------------------------------------------------------- clipboard

HRESULT CShellService::CopyToClipboard(BSTR text) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return S_OK; // no clipboard to be had: nothing changes
        QClipboard* clipboard = QGuiApplication::clipboard();
        const std::u16string_view view = KvBstrView(text);
        if (view.empty()) {
            clipboard->clear(); // an empty text puts nothing: the clipboard ends up empty
            return S_OK;
        }
        const QString unicode = QString::fromUtf16(view.data(), qsizetype(view.size()));
        auto data = std::make_unique<QMimeData>();
        data->setText(unicode); // text/plain, UTF-8 (the ANSI form here)
        data->setData(QStringLiteral("text/plain;charset=utf-16"),
                      QByteArray(reinterpret_cast<const char*>(view.data()), qsizetype(view.size() * 2)));
        clipboard->setMimeData(data.release()); // the clipboard takes it
        return S_OK;
    });
}

// ---------------------------------------------------------------- COM registration

HRESULT CShellService::_registerLibrary(BSTR path, bool unregister, VARIANT_BOOL* succeeded)
{
    if (!succeeded)
        return E_POINTER;
    *succeeded = VARIANT_FALSE;
    if (!path || KvBstrView(path).empty())
        return S_OK;
    static const int s_anchor = 0; // any object of this library names its folder
    const std::string regsvr = PathRules::joinPath(libraryFolderOf(&s_anchor), "kvregsvr");
    const int status = runRegsvr(regsvr, unregister, absolutePath(utf8(path)));
    if (status < 0)
        return ReportWin32Error(ERROR_FILE_NOT_FOUND); // no registration tool beside the library
    *succeeded = status == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CShellService::RegisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) noexcept
{
    return KvComCall([&] { return _registerLibrary(path, false, succeeded); });
}
HRESULT CShellService::UnregisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) noexcept
{
    return KvComCall([&] { return _registerLibrary(path, true, succeeded); });
}

HRESULT CShellService::FreeUnusedCOMLibraries() noexcept
{
    return KvComCall([&]() -> HRESULT {
        CoFreeUnusedLibraries();
        return S_OK;
    });
}

HRESULT CShellService::RegisterClassImplCategory(BSTR clsid, BSTR catid, VARIANT_BOOL reg) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::optional<GUID> classId = KvGuidFromString(KvBstrView(clsid));
        const std::optional<GUID> category = KvGuidFromString(KvBstrView(catid));
        if (!classId || !category)
            return E_FAIL;
        const std::string key = "CLSID\\" + KvGuidToString(*classId) + "\\Implemented Categories\\" + KvGuidToString(*category);
        LONG result;
        if (reg == VARIANT_FALSE) {
            result = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS; // not registered: nothing to remove
        } else {
            CRegistryKey created;
            result = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, created.out(), nullptr);
        }
        return result == ERROR_SUCCESS ? S_OK : ReportWin32Error(DWORD(result));
    });
}

// ---------------------------------------------------------------- archives

HRESULT CShellService::UncompressArchive(BSTR pathToFile, BSTR destFolder, VARIANT_BOOL* succeedState) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!succeedState)
            return E_POINTER;
        *succeedState = VARIANT_FALSE;
        if (!pathToFile || !destFolder)
            return S_OK;
        const std::string archive = utf8(pathToFile);
        struct stat st{};
        if (archive.empty() || ::stat(archive.c_str(), &st) != 0)
            return S_OK;
        std::string folder = utf8(destFolder);
        PathRules::removeTrailingSeparator(folder);
        CUnzipper unzipper;
        *succeedState = unzipper.ExtractAll(archive, folder) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// ---------------------------------------------------------------- printers

std::string CShellService::s_lpoptionsPath() { return homeFolder() + "/.cups/lpoptions"; }

HRESULT CShellService::GetDefaultPrinter(BSTR* printerName) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!printerName)
            return E_POINTER;
        *printerName = nullptr;
        const QString name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            return Error("There is no default printer.", IID_IShellService, E_OUTOFMEMORY);
        return copyOut(std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size())), printerName);
    });
}

HRESULT CShellService::SetDefaultPrinter(BSTR printerName) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!printerName)
            return E_POINTER;
        const std::u16string_view name = KvBstrView(printerName);
        if (!isAcceptablePrinterName(name))
            return Error("A printer name holds no blanks or control characters.", IID_IShellService, E_INVALIDARG);
        const QString qName = QString::fromUtf16(name.data(), qsizetype(name.size()));
        if (!QPrinterInfo::availablePrinterNames().contains(qName))
            return ReportWin32Error(1801); // ERROR_INVALID_PRINTER_NAME
        const std::string options = s_lpoptionsPath();
        makeDataFolder(PathRules::parentPath(options), 0755);
        if (!writeDefaultPrinterFile(options, utf16ToUtf8(name)))
            return ReportWin32Error(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED);
        return S_OK;
    });
}

// ---------------------------------------------------------------- text rules

HRESULT CShellService::get_errorLookup(LONG errorID, BSTR* errorText) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!errorText)
            return E_POINTER;
        *errorText = nullptr;
        char* buffer = nullptr;
        const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                            nullptr, DWORD(errorID), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
        const std::string text = length && buffer ? std::string(buffer, length) : std::string();
        if (buffer)
            LocalFree(buffer);
        return copyOut(utf8ToUtf16(text), errorText);
    });
}

HRESULT CShellService::ExpandEnvironmentStrings(BSTR inputString, BSTR* expandedString) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!inputString || !expandedString)
            return E_POINTER;
        *expandedString = nullptr;
        return copyOut(expandEnvironmentText(KvBstrView(inputString)), expandedString);
    });
}

HRESULT CShellService::GetUrlPart(BSTR sUrl, tagEUrlPart part, BSTR* sPart) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!sUrl || !sPart)
            return E_POINTER;
        *sPart = nullptr;
        const std::optional<std::u16string> text = urlPartOf(KvBstrView(sUrl), LONG(part));
        return copyOut(text.value_or(std::u16string()), sPart); // always S_OK, as the lookup always was
    });
}

// ---------------------------------------------------------------- notifications, windows, system values

HRESULT CShellService::SendChangeNotify(LONG eventID, BSTR path, BSTR newPath) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !newPath)
            return E_POINTER;
        if (eventID & kAssociationChanged)
            return E_INVALIDARG;
        const bool twoItems = (eventID & (kRenameItem | kRenameFolder)) != 0;
        if (twoItems == KvBstrView(newPath).empty())
            return E_INVALIDARG;
        const std::string first = utf8(path), second = utf8(newPath);
        SHChangeNotify(eventID, SHCNF_PATHA, first.empty() ? nullptr : first.c_str(), second.empty() ? nullptr : second.c_str());
        return S_OK;
    });
}

HRESULT CShellService::BroadcastSystemMessage(BSTR msg, LONG) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!msg || KvBstrView(msg).empty())
            return ReportWin32Error(ERROR_INVALID_PARAMETER);
        return S_OK;
    });
}

HRESULT CShellService::get_computerName(BSTR* name) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // read once per process: the name does not change under a running program
        static const std::string s_name = [] {
            char buffer[HOST_NAME_MAX + 1] = {};
            return ::gethostname(buffer, sizeof buffer - 1) == 0 ? std::string(buffer) : std::string();
        }();
        if (s_name.empty())
            return ReportWin32Error(ERROR_INVALID_FUNCTION);
        return copyOut(utf8ToUtf16(s_name), name);
    });
}

HRESULT CShellService::GetUserName(BSTR* userName) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!userName)
            return E_POINTER;
        *userName = nullptr;
        std::string name;
        char buffer[4096];
        struct passwd entry{};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
            name = found->pw_name;
        return copyOut(utf8ToUtf16(name), userName); // an empty string when it cannot be read
    });
}

HRESULT CShellService::GetForegroundWindow(LONG* winHandle) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!winHandle)
            return E_POINTER;
        QWidget* active = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
        *winHandle = LONG(CHandleTable::instance().windowHandle(active));
        return S_OK;
    });
}

HRESULT CShellService::IsChildWindow(LONG hwnd1, LONG hwnd2, VARIANT_BOOL* isChild) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!isChild)
            return E_POINTER;
        QWidget* parent = CHandleTable::instance().window(std::uint32_t(hwnd1));
        QWidget* child = CHandleTable::instance().window(std::uint32_t(hwnd2));
        *isChild = parent && child && parent != child && parent->isAncestorOf(child) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CShellService::get_changeNotify(IDispatch** holder) noexcept
{
    return KvComCall([&] { return holder ? (*holder = nullptr, S_OK) : E_POINTER; });
}
HRESULT CShellService::get_mb(IDispatch** holder) noexcept
{
    return KvComCall([&] { return holder ? (*holder = nullptr, S_OK) : E_POINTER; });
}
HRESULT CShellService::get_id(IDispatch** holder) noexcept
{
    return KvComCall([&] { return holder ? (*holder = nullptr, S_OK) : E_POINTER; });
}
HRESULT CShellService::get_dlg(IDispatch** holder) noexcept
{
    return KvComCall([&] { return holder ? (*holder = nullptr, S_OK) : E_POINTER; });
}
