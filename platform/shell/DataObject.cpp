// Data objects over item-id lists, and the checked readers of dropped MIME data.
#include "DataObject.h"

#include "PercentCoding_p.h"
#include "ShellPaths.h"

#include <com/ComObject.h>

#include <QMimeData>

#include <cstring>

namespace {
// Carries shell items through Qt's clipboard and drag data in two forms: a uri-list of file paths,
// and a binary format that keeps the item-id lists themselves. Going out, a data object holds its
// lists and builds the forms on each GetMimeData call. Coming in, the binary form is parsed
// strictly and tried first; the uri-list is read only when that yields no items, and the result
// becomes the same kind of data object. Writer and parser of the binary form use one pair of
// little-endian helpers, so their layouts must change together.
void putU32(QByteArray& out, std::uint32_t value)
{
    // Low byte first on any machine: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Reads four bytes at the cursor and moves it on; when fewer are left it fails with both cursor
// and value untouched.
bool getU32(const QByteArray& data, qsizetype& at, std::uint32_t& value)
{
    if (data.size() - at < 4)
        return false;
    value = 0;
    // The cast matters where char is signed: a byte of 0x80 or more would widen with its upper
    // bits set and spoil the OR.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(data[at + i])) << (8 * i);
    at += 4;
    return true;
}

class CDataObject : public CComObjectRoot, public IDataObject {
public:
    BEGIN_COM_MAP(CDataObject)
        COM_INTERFACE_ENTRY(IDataObject)
    END_COM_MAP()

    void init(std::vector<CPidl> items) { m_items = std::move(items); }

    HRESULT GetMimeData(QMimeData** data) noexcept override
    {
        try {
            if (!data)
                return E_POINTER;
            std::vector<std::string> paths;
            // Items without a file-system path are left out of the uri-list but still travel in
            // the item-id format, which takes the whole of m_items.
            for (const CPidl& item : m_items)
                if (auto path = KvPathFromPidl(item.get()))
                    paths.push_back(*path);
            // Held by a unique_ptr until both forms are in, so a throw on the way frees it and
            // leaves *data unwritten.
            auto mime = std::make_unique<QMimeData>();
            if (!paths.empty())
                mime->setData(QString::fromLatin1(kUriListMimeType), KvUriListOfPaths(paths));
            mime->setData(QString::fromLatin1(kKvItemIdListMimeType), KvItemIdListFormat(m_items));
            *data = mime.release(); // the caller owns it
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT GetItemIdLists(std::vector<CPidl>* lists) noexcept override
    {
        try {
            if (!lists)
                return E_POINTER;
            lists->clear();
            for (const CPidl& item : m_items)
                lists->emplace_back(ILClone(item.get()));
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    std::vector<CPidl> m_items;
};
} // namespace

QByteArray KvUriListOfPaths(const std::vector<std::string>& paths)
{
    QByteArray list;
    for (const std::string& path : paths) {
        list += "file://";
        list += QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/");
        list += "\r\n";
    }
    return list;
}

std::vector<std::string> KvPathsOfUriList(const QByteArray& list)
{
    std::vector<std::string> paths;
    const std::string_view text(list.constData(), std::size_t(list.size()));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Moved on before the checks below, so a skipped line cannot stall the loop; after a last
        // line without a newline it lands past the size and ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        constexpr std::string_view kScheme = "file://";
        if (line.size() < kScheme.size() || line.compare(0, kScheme.size(), kScheme) != 0)
            continue;
        line.remove_prefix(kScheme.size());
        // "file:///path" or "file://localhost/path": anything else names another machine
        if (line.compare(0, 9, "localhost") == 0)
            line.remove_prefix(9);
        if (line.empty() || line.front() != '/')
            continue;
        auto decoded = KvPercentDecode(line);
        // An escaped %00 would cut the path short in calls that take C strings, so such a line is
        // skipped.
        if (!decoded || decoded->find('\0') != std::string::npos)
            continue;
        paths.push_back(std::move(*decoded));
    }
    return paths;
}

QByteArray KvItemIdListFormat(const std::vector<CPidl>& lists)
{
    QByteArray data;
    putU32(data, std::uint32_t(lists.size()));
    for (const CPidl& list : lists) {
        const UINT size = ILGetSize(list.get());
        putU32(data, size);
        data.append(reinterpret_cast<const char*>(list.get()), qsizetype(size));
    }
    return data;
}

// Two lists of 10 bytes each take 4 + 2 * (4 + 10) = 32 bytes, and the cursor must end at exactly
// 32: trailing bytes reject the data just as missing ones do.
std::optional<std::vector<CPidl>> KvParseItemIdListFormat(const QByteArray& data)
{
    qsizetype at = 0;
    std::uint32_t count = 0;
    if (!getU32(data, at, count))
        return std::nullopt;
    std::vector<CPidl> lists;
    // No memory is reserved from count, so a huge count merely fails at the first read past the
    // end.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (!getU32(data, at, size) || size > std::uint32_t(data.size() - at))
            return std::nullopt;
        CPidl list(KvItemIdListFromBytes(data.constData() + at, size, ItemIdListShape::Absolute));
        if (!list || ILGetSize(list.get()) != size)
            return std::nullopt; // a size that does not match its list is not ours
        lists.push_back(std::move(list));
        at += qsizetype(size);
    }
    if (at != data.size())
        return std::nullopt;
    return lists;
}

HRESULT KvCreateDataObject(std::vector<CPidl> items, IDataObject** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    try {
        CComObject<CDataObject>* made = nullptr;
        const HRESULT hr = CComObject<CDataObject>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->init(std::move(items));
        made->AddRef();
        *data = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT KvDataObjectFromMimeData(const QMimeData* mime, IDataObject** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (!mime)
        return E_INVALIDARG;
    try {
        std::vector<CPidl> items;
        if (mime->hasFormat(QString::fromLatin1(kKvItemIdListMimeType))) {
            if (auto lists = KvParseItemIdListFormat(mime->data(QString::fromLatin1(kKvItemIdListMimeType))))
                items = std::move(*lists);
        }
        // Also reached when our format was valid but held a count of zero.
        if (items.empty() && mime->hasFormat(QString::fromLatin1(kUriListMimeType))) {
            for (const std::string& path : KvPathsOfUriList(mime->data(QString::fromLatin1(kUriListMimeType)))) {
                LPITEMIDLIST raw = nullptr;
                if (SUCCEEDED(KvPidlFromPath(path, &raw, true)))
                    items.emplace_back(raw);
            }
        }
        if (items.empty())
            return E_INVALIDARG;
        return KvCreateDataObject(std::move(items), data);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
