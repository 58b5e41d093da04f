// INetShareInfo: one network share as scripts see it, and the source the
// share listing reads from (injectable, so tests need no network). Objects of
// the general helpers; apartment-threaded.
#pragma once

#include <com/Com.h>

#include <string>
#include <vector>

KV_DEFINE_IID(INetShareInfo, "F8765A88-3A02-44D9-AE34-35C772687CAC")
struct INetShareInfo : IDispatch {
    virtual HRESULT get_name(BSTR* name) = 0;
    virtual HRESULT get_type(ULONG* type) = 0;
    virtual HRESULT get_maxUsers(ULONG* count) = 0;
    virtual HRESULT get_users(ULONG* count) = 0;
    virtual HRESULT get_localPath(BSTR* path) = 0;
    virtual HRESULT get_types(IDispatch** table) = 0;
    virtual HRESULT get_isSpecial(VARIANT_BOOL* special) = 0;
    virtual HRESULT get_isTemporary(VARIANT_BOOL* temporary) = 0;

protected:
    ~INetShareInfo() = default;
};

KV_BEGIN_DISPATCH_TABLE(INetShareInfo)
    KV_DISP_PROPGET(1, "name", get_name)
    KV_DISP_PROPGET(2, "type", get_type)
    KV_DISP_PROPGET(3, "maxUsers", get_maxUsers)
    KV_DISP_PROPGET(4, "users", get_users)
    KV_DISP_PROPGET(5, "localPath", get_localPath)
    KV_DISP_PROPGET(6, "types", get_types)
    KV_DISP_PROPGET(7, "isSpecial", get_isSpecial)
    KV_DISP_PROPGET(8, "isTemporary", get_isTemporary)
KV_END_DISPATCH_TABLE()

// Share type values and flag bits as the system's share records carry them.
inline constexpr DWORD kShareTypeFolder = 0, kShareTypePrinter = 1, kShareTypeDevice = 2, kShareTypeIpc = 3;
inline constexpr DWORD kShareSpecialBit = 0x80000000u, kShareTemporaryBit = 0x40000000u;

struct NetShareRecord {
    std::string name;
    DWORD type = kShareTypeFolder; // with its flag bits
    std::string path;              // local path; empty where the computer does not tell
    std::string remark;
};

class INetShareSource {
public:
    virtual ~INetShareSource() = default;
    // The shares of computer (empty: this computer) in the system's order;
    // 0, else the Win32 error of the listing.
    virtual DWORD list(const std::string& computer, std::vector<NetShareRecord>& shares) = 0;
};
