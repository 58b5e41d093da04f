// HelpersClassTable: the table of the library's classes. A class joins the
// library with its header below and one row in kClasses.
#include "HelpersClassTable.h"

#include "CCharsetInfo.h"
#include "CCodePageInfo.h"
#include "CCodePages.h"
#include "CI18N.h"
#include "CNobraClipboard.h"
#include "COmnivellAbout.h"
#include "CShellService.h"
#include "CFileSystem.h"
#include "CZibFile.h"
#include "CZibFolder.h"

namespace {

// clang-format off
const KvHelpersClass kClasses[] = {
    KV_HELPERS_CLASS(CNobraClipboard, nullptr),
    KV_HELPERS_CLASS(CFileSystem, u"Omnivell.FileSystem"),
    KV_HELPERS_CLASS(CZibFile, nullptr),
    KV_HELPERS_CLASS(CZibFolder, nullptr),
    KV_HELPERS_CLASS(CI18N, u"Omnivell.I18N"),
    KV_HELPERS_CLASS(CCodePages, nullptr),
    KV_HELPERS_CLASS(CCodePageInfo, nullptr),
    KV_HELPERS_CLASS(CCharsetInfo, nullptr),
    KV_HELPERS_CLASS(COmnivellAbout, u"Omnivell.OmnivellAbout"),
    KV_HELPERS_CLASS(CShellService, u"Omnivell.ShellService"),
};
// clang-format on

} // namespace

std::span<const KvHelpersClass> kvHelpersClasses() { return kClasses; }

HRESULT kvHelpersCreateObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const KvHelpersClass& entry : kClasses)
        if (*entry.com.info().clsid == clsid)
            return entry.com.create(nullptr, riid, object);
    return REGDB_E_CLASSNOTREG;
}
