// CFileSystem: creation of the service and whole text files.
#include "CFileSystem.h"

#include "CodePageDetect.h"
#include "HelpersClassTable.h"

#include <AtomicFile.h>
#include <FileRead.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <TextConv.h>
#include <Win32Error.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellPaths.h>

#include <QMimeDatabase>

#include <cerrno>
#include <sys/stat.h>

// Reads and writes whole text files, converting between the bytes on disk and BSTR text through
// the code-page service that FinalConstruct creates. The public read methods check their arguments
// and meet in _readFileContent, which settles the code page from a byte-order mark or by detection
// before decoding. The write methods meet in _writeFileContent, where an encoding declared in the
// content outranks the code page asked for. Both directions use kindOfPath, so the file name alone
// decides whether text is treated as HTML, XML or plain. FinalConstruct must succeed first, since
// the helpers use m_i18n without testing it.
KV_REGISTER_DISPATCH_TABLE(IFileSystem)

namespace {

constexpr std::size_t kMaxTextFileBytes = 0xFFFFFFFFu; // a text file is read whole into one buffer: 4 GB and more answers out of memory

} // namespace

HRESULT KvFileSystemCopyOut(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = KvBstrFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Pass errno straight from the failed call, because a later library call may overwrite it.
HRESULT KvFileSystemErrno(int err, const std::string& path)
{
    return ReportWin32Error(win32ErrorFromErrno(err, path.c_str()));
}

// The script form takes the text by value, while WriteFile wants a pointer to it, so the address
// of the parameter is handed on for the length of the call.
HRESULT IFileSystem::_WriteFileDisp(BSTR path, BSTR content, LONG* result)
{
    return WriteFile(path, &content, result);
}

HRESULT IFileSystem::_WriteFileEncDisp(BSTR path, LONG codePage, BSTR content, LONG* result)
{
    return WriteFileEnc(path, codePage, &content, result);
}

HRESULT CFileSystem::FinalConstruct()
{
    HRESULT hr = kvHelpersCreateObject(CLSID_I18N, IID_II18N, reinterpret_cast<void**>(&m_i18n));
    // A success code with a null object also counts as failure and becomes E_FAIL, so creation
    // cannot succeed without the service.
    if (FAILED(hr) || !m_i18n) {
        ReportErrorToSink(DWORD(hr), "Failed to create I18N core object.");
        return FAILED(hr) ? hr : E_FAIL;
    }
    hr = m_loader.CoCreateInstance(CLSID_ObjectLoader);
    if (FAILED(hr) || !m_loader) {
        ReportErrorToSink(DWORD(hr), "Failed to create ObjectLoader core object.");
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_tempFolder = knownFolderPath(KnownFolder::Temp);
    // MakeTempFileName puts its own "/" after this folder, so a trailing one is removed here.
    PathRules::removeTrailingSeparator(m_tempFolder);
    GetShellFolderPath(CSIDL_SYSTEM, m_systemFolder, false);
    return S_OK;
}

bool CFileSystem::isMarkupExtension(const std::string& path)
{
    const std::string name = PathFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    // The bars make this a whole-word match: "A.XML" becomes "|.xml|" and is found, while "a.xm"
    // becomes "|.xm|" and is not.
    return std::string_view("|.xml|.xsl|.ccp|.ccs|").find("|" + extension + "|") != std::string_view::npos;
}

tagEConversionDataType CFileSystem::kindOfPath(const std::string& path)
{
    // the content type registered for the extension, as the desktop knows it
    static const QMimeDatabase s_mime; // read-only after construction
    const QString name = toQString(PathFileName(path));
    // MatchExtension looks at the name and never opens the file, so this also works for a file
    // that is about to be created.
    if (s_mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name() == QLatin1String("text/html"))
        return CDT_HTML;
    return isMarkupExtension(path) ? CDT_XML : CDT_TEXT;
}

// Leaves *content untouched when there is nothing to decode, so the callers set it to null first.
// *usedCodePage stays at -1 on failure, and also for an empty file read with detection that
// carries no mark.
HRESULT CFileSystem::_readFileContent(const std::string& path, LONG codePage, BSTR* content, LONG* usedCodePage)
{
    if (usedCodePage)
        *usedCodePage = -1;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return KvFileSystemErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        return ReportWin32Error(S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_INVALID_FUNCTION);
    // The limit is one below the constant, so 0xFFFFFFFE bytes is the largest size accepted;
    // beyond it EFBIG is turned into E_OUTOFMEMORY below.
    std::optional<std::string> bytes = readFileBytes(path, kMaxTextFileBytes - 1);
    if (!bytes) {
        if (errno == EFBIG)
            return E_OUTOFMEMORY;
        return KvFileSystemErrno(errno, path);
    }
    std::string_view text(*bytes);
    // Marks are looked for and removed only when detecting; with a code page given by the caller
    // the bytes go to the converter whole. Zero then means that no mark was found, which leaves
    // the choice to detectCodePage.
    if (codePage == -1) {
        codePage = 0;
        if (text.substr(0, 2) == "\xFF\xFE") {
            codePage = 1200;
            text.remove_prefix(2);
        } else if (text.substr(0, 2) == "\xFE\xFF") {
            codePage = 1201;
            text.remove_prefix(2);
        } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            codePage = 65001;
            text.remove_prefix(3);
        }
    }
    if (text.empty()) {
        // A file holding just a mark still reports its code page: the bytes FF FE give 1200 and no
        // content.
        if (usedCodePage && codePage > 0)
            *usedCodePage = codePage;
        return S_OK; // nothing to decode: no content
    }
    const tagEConversionDataType kind = kindOfPath(path);
    if (codePage == 0)
        codePage = LONG(detectCodePage(kind, text).codePage);
    const HRESULT hr = m_i18n->ConvertToUnicode(kind, codePage, reinterpret_cast<const BYTE*>(text.data()),
                                                LONG(text.size()), content);
    if (SUCCEEDED(hr) && usedCodePage)
        *usedCodePage = codePage;
    return hr;
}

// The steps run from folder to code page to bytes to file. The file is touched only in the last
// one, so a failed conversion leaves an existing file as it was, though a folder created on the
// way stays.
HRESULT CFileSystem::_writeFileContent(BSTR path, LONG codePage, BSTR content)
{
    const std::string file = KvBstrToUtf8(path);
    struct stat info {};
    // With lstat a link whose target is missing counts as present, so the folder step is skipped
    // for it.
    if (::lstat(file.c_str(), &info) != 0) {
        const std::string folder = PathRules::containingFolder(file);
        struct stat folderInfo {};
        if (!folder.empty() && !(::stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode))) {
            const CComBSTR folderText(folder);
            const HRESULT hr = CreateFolder(folderText.m_str, nullptr);
            if (FAILED(hr))
                return hr;
        }
    }
    const std::u16string_view text = KvBstrView(content);
    const tagEConversionDataType kind = kindOfPath(file);
    std::optional<std::string> charset;
    if (kind == CDT_HTML)
        charset = findMetaCharset(text);
    else if (kind == CDT_XML)
        charset = findXmlEncoding(text);
    // A declared name the service does not know, or one with encoding 0, leaves the requested code
    // page in force.
    if (charset) {
        CComPtr<ICharsetInfo> info;
        const CComBSTR name(*charset);
        ULONG encoding = 0;
        if (SUCCEEDED(m_i18n->GetCharsetInfo(name.m_str, &info)) && info &&
            SUCCEEDED(info->get_internetEncoding(&encoding)) && encoding != 0)
            codePage = LONG(encoding); // the content's own declaration wins, also over the caller's
    }
    if (codePage == 0 || codePage == -1) {
        ULONG active = 0;
        m_i18n->get_activeCodePage(&active);
        codePage = LONG(active);
    }
    std::string bytes;
    // UTF-16 is written here by hand with its mark, so empty text still gives a two-byte file.
    // U+0041 becomes 41 00 for code page 1200 and 00 41 for 1201.
    if (codePage == 1200 || codePage == 1201) {
        bytes.reserve(2 + text.size() * 2);
        bytes += codePage == 1200 ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t unit : text) {
            const char low = char(unit & 0xFF), high = char(unit >> 8);
            bytes += codePage == 1200 ? low : high;
            bytes += codePage == 1200 ? high : low;
        }
    } else if (!text.empty()) {
        LONG size = 0;
        // The first call has no buffer and only asks for the size; the second fills the buffer and
        // may report a smaller size, hence the second resize.
        HRESULT hr = m_i18n->ConvertFromUnicode(kind, codePage, content, LONG(text.size()), nullptr, &size);
        if (FAILED(hr))
            return hr;
        bytes.resize(std::size_t(size));
        hr = m_i18n->ConvertFromUnicode(kind, codePage, content, LONG(text.size()),
                                        reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (FAILED(hr))
            return hr;
        bytes.resize(std::size_t(size));
    }
    if (!writeFileAtomically(file, bytes, AtomicMode::UserFile))
        return ReportWin32Error(GetLastError());
    return S_OK;
}

HRESULT CFileSystem::ReadFile(BSTR path, BSTR* content) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !content)
            return E_POINTER;
        *content = nullptr;
        if (!*path)
            return E_INVALIDARG;
        return _readFileContent(KvBstrToUtf8(path), -1, content, nullptr);
    });
}

// detectCP may be null. It receives the code page used, or -1 as _readFileContent describes; when
// an argument is refused here it is not written.
HRESULT CFileSystem::ReadFileEx(BSTR path, LONG* detectCP, BSTR* content) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !content)
            return E_POINTER;
        *content = nullptr;
        if (!*path)
            return E_INVALIDARG;
        return _readFileContent(KvBstrToUtf8(path), -1, content, detectCP);
    });
}

HRESULT CFileSystem::ReadFileEnc(BSTR path, LONG codePage, BSTR* content) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !content || codePage == 0)
            return E_POINTER;
        // A negative code page means detection, and ReadFile does the remaining checks.
        if (codePage < 0)
            return ReadFile(path, content);
        *content = nullptr;
        if (!*path)
            return E_INVALIDARG;
        return _readFileContent(KvBstrToUtf8(path), codePage, content, nullptr);
    });
}

HRESULT CFileSystem::WriteFile(BSTR path, BSTR* content, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !content)
            return E_POINTER;
        if (!*path)
            return E_INVALIDARG;
        if (result)
            *result = 0;
        return _writeFileContent(path, -1, *content);
    });
}

HRESULT CFileSystem::WriteFileEnc(BSTR path, LONG codePage, BSTR* content, LONG* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !content)
            return E_POINTER;
        if (result)
            *result = 0;
        if (codePage == 0) {
            ULONG active = 0;
            m_i18n->get_activeCodePage(&active);
            // Calls itself once with a real code page; the fallback to 65001 keeps zero from
            // coming round again.
            return WriteFileEnc(path, active ? LONG(active) : 65001, content, result);
        }
        if (codePage < 0)
            return WriteFile(path, content, result);
        if (!*path)
            return E_INVALIDARG;
        return _writeFileContent(path, codePage, *content);
    });
}
