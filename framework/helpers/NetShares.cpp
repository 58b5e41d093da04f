// NetShares: the share listing and the system's share sources.
//
// Choices for this system:
// - A named computer is asked through libsmbclient (anonymous, 10 s time-out)
//   for its disk, printer, device and IPC shares; it does not tell local paths,
//   so those are empty. A leading "\\" of the name is dropped; a name that is
//   no host name or address is refused with error 53 (network path not found),
//   as an unreachable computer is.
// - This computer (an empty name) lists Samba's user shares, the shares an
//   unprivileged user can make, from their folder; no folder means no shares.
// - A name ending in "$" carries the special bit, as administrative shares do.
#include "NetShares.h"

#include "CNetShareInfo.h"

#include <FileRead.h>
#include <TextConv.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>

#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <memory>

namespace {

constexpr DWORD kBadNetPath = 53;

bool isHostName(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == ':' || c == '[' || c == ']';
    });
}

DWORD shareErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EINVAL:
        return kBadNetPath;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return win32ErrorFromErrno(err);
    }
}

void anonymousLogin(SMBCCTX*, const char*, const char*, char* workgroup, int workgroupLength, char* user,
                    int userLength, char* password, int passwordLength)
{
    // guest access only: this listing never asks for or stores a password
    if (workgroupLength > 0)
        workgroup[0] = '\0';
    if (userLength > 0)
        std::snprintf(user, std::size_t(userLength), "%s", "guest");
    if (passwordLength > 0)
        password[0] = '\0';
}

struct SmbContextFree {
    void operator()(SMBCCTX* context) const noexcept { smbc_free_context(context, 1); }
};

class CSystemNetShareSource final : public INetShareSource {
public:
    explicit CSystemNetShareSource(std::string userShareFolder) : m_userShareFolder(std::move(userShareFolder)) {}

    DWORD list(const std::string& computerArgument, std::vector<NetShareRecord>& shares) override
    {
        shares.clear();
        std::string computer = computerArgument;
        while (!computer.empty() && (computer.front() == '\\' || computer.front() == '/'))
            computer.erase(computer.begin());
        if (computer.empty())
            return _userShares(shares);
        if (!isHostName(computer))
            return kBadNetPath;
        return _remoteShares(computer, shares);
    }

private:
    DWORD _userShares(std::vector<NetShareRecord>& shares)
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(m_userShareFolder.c_str()), &::closedir);
        if (!folder)
            return 0; // Samba's user shares are not set up: nothing shared
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(folder.get()))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // a definition is a few lines; a bigger file is none
            std::istringstream in(readFileBytes(m_userShareFolder + "/" + name, 64 * 1024).value_or(std::string()));
            NetShareRecord record;
            record.name = name;
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("path=", 0) == 0)
                    record.path = line.substr(5);
                else if (line.rfind("comment=", 0) == 0)
                    record.remark = line.substr(8);
            }
            if (record.path.empty())
                continue; // not a user-share definition
            if (!name.empty() && name.back() == '$')
                record.type |= kShareSpecialBit;
            shares.push_back(std::move(record));
        }
        return 0;
    }

    DWORD _remoteShares(const std::string& computer, std::vector<NetShareRecord>& shares)
    {
        const std::unique_ptr<SMBCCTX, SmbContextFree> context(smbc_new_context());
        if (!context)
            return ERROR_NOT_ENOUGH_MEMORY;
        smbc_setFunctionAuthDataWithContext(context.get(), &anonymousLogin);
        smbc_setTimeout(context.get(), 10000);
        smbc_setOptionUseKerberos(context.get(), 0);
        if (!smbc_init_context(context.get()))
            return shareErrorFromErrno(errno);
        const std::string url = "smb://" + computer + "/";
        SMBCFILE* folder = smbc_getFunctionOpendir(context.get())(context.get(), url.c_str());
        if (!folder)
            return shareErrorFromErrno(errno);
        while (smbc_dirent* entry = smbc_getFunctionReaddir(context.get())(context.get(), folder)) {
            NetShareRecord record;
            switch (entry->smbc_type) {
            case SMBC_FILE_SHARE: record.type = kShareTypeFolder; break;
            case SMBC_PRINTER_SHARE: record.type = kShareTypePrinter; break;
            case SMBC_COMMS_SHARE: record.type = kShareTypeDevice; break;
            case SMBC_IPC_SHARE: record.type = kShareTypeIpc; break;
            default: continue;
            }
            record.name.assign(entry->name, ::strnlen(entry->name, entry->namelen));
            record.remark.assign(entry->comment ? entry->comment : "", entry->comment ? ::strnlen(entry->comment, entry->commentlen) : 0);
            if (!record.name.empty() && record.name.back() == '$')
                record.type |= kShareSpecialBit;
            shares.push_back(std::move(record));
        }
        smbc_getFunctionClosedir(context.get())(context.get(), folder);
        return 0;
    }

    std::string m_userShareFolder;
};

} // namespace

std::unique_ptr<INetShareSource> makeSystemNetShareSource(std::string userShareFolder)
{
    return std::make_unique<CSystemNetShareSource>(std::move(userShareFolder));
}

HRESULT createHashTable(IObjectLoader* loader, IWendiroHashTable** table)
{
    if (!table)
        return E_POINTER;
    *table = nullptr;
    if (!loader)
        return E_FAIL;
    CComPtr<IDispatch> made;
    if (FAILED(loader->CreateObject(CComBSTR(u"Wendiro"), CComBSTR(u"Omnivell.HashTable"), &made)) || !made)
        return E_FAIL;
    return FAILED(made.QueryInterface(table)) ? E_FAIL : S_OK;
}

HRESULT GetNetSharesInfo(IObjectLoader* loader, BSTR computer, IDispatch** shares, INetShareSource& source)
{
    if (!computer || !shares)
        return E_POINTER;
    *shares = nullptr;
    std::vector<NetShareRecord> records;
    try {
        const DWORD error = source.list(utf16ToUtf8(KvBstrView(computer)), records);
        if (error)
            return ReportWin32Error(error);
        CComPtr<IWendiroHashTable> table;
        if (FAILED(createHashTable(loader, &table)))
            return E_FAIL;
        for (const NetShareRecord& record : records) {
            CComPtr<INetShareInfo> info;
            if (FAILED(CNetShareInfo::s_create(record, loader, &info)))
                return E_FAIL;
            CComVariant value(static_cast<IDispatch*>(info));
            const std::u16string key = utf8ToUtf16(record.name);
            const HRESULT hr = table->Add(CComBSTR(key), value);
            if (FAILED(hr))
                return hr;
        }
        return table.QueryInterface(shares);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
