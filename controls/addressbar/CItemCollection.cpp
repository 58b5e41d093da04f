// CItemCollection: properties, children, clones and look-ups of a menu item.
#include "CItemCollection.h"

#include <QChar>

namespace {

// Keeps a menu item as a name, a property map and a list of counted children, and builds such
// items for callers. Names and property keys are compared through one case folding, which the
// look-ups, the removal and the insertion share. Cloning copies the tree below an item and
// remembers the copy, and a path look-up that matches no child goes on to that copy. Objects
// handed out carry a reference that the caller must release.
char16_t foldCase(char16_t c) { return QChar(c).toCaseFolded().unicode(); }

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

// A null item, a failing GetName and an unnamed item all give the empty string.
std::u16string nameOf(IItemData* item)
{
    CComBSTR name;
    if (!item || FAILED(item->GetName(&name)))
        return {};
    return std::u16string(name.view());
}

} // namespace

// Keys that differ in case alone are neither less nor greater, so the map treats "IconID" and
// "iconID" as one property. A shorter key sorts before a longer one that begins with it.
bool CItemCollection::CNameLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = foldCase(a[i]);
        const char16_t y = foldCase(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

CItemCollection::CItemCollection() { m_properties.emplace(u"type", CComVariant(1)); }

CItemCollection::~CItemCollection() = default;

HRESULT CItemCollection::GetName(BSTR* name) noexcept
{
    if (!name)
        return E_INVALIDARG;
    *name = nullptr;
    // An item without a name is a success with a null string, unlike the out-of-memory failure
    // below.
    if (!m_name)
        return S_OK;
    *name = m_name.Copy();
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CItemCollection::SetProperty(BSTR name, VARIANT value) noexcept
{
    if (!name)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        // The value is copied before the map is touched, so a failed copy leaves the old property
        // as it was.
        CComVariant copy;
        const HRESULT hr = VariantCopy(&copy, &value);
        if (FAILED(hr))
            return hr;
        m_properties[std::u16string(KvBstrView(name))] = std::move(copy);
        return S_OK;
    });
}

HRESULT CItemCollection::GetProperty(BSTR name, VARIANT* value) noexcept
{
    if (!value)
        return E_INVALIDARG;
    // the caller's VARIANT may hold anything: VariantCopy would clear it first
    VariantInit(value);
    // The value is already empty here, so the caller may clear it after this failure too.
    if (!name)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        const auto it = m_properties.find(std::u16string(KvBstrView(name)));
        if (it == m_properties.end())
            return E_INVALIDARG;
        return VariantCopy(value, &it->second);
    });
}

HRESULT CItemCollection::SetQuiet(BOOL quiet) noexcept
{
    m_isQuiet = quiet != 0;
    return S_OK;
}

HRESULT CItemCollection::GetQuiet(BOOL* quiet) noexcept
{
    if (!quiet)
        return E_INVALIDARG;
    *quiet = m_isQuiet ? TRUE : FALSE;
    return S_OK;
}

HRESULT CItemCollection::GetCount(LONG* count) noexcept
{
    if (!count)
        return E_INVALIDARG;
    *count = static_cast<LONG>(m_children.size());
    return S_OK;
}

HRESULT CItemCollection::GetItem(LONG index, IItemCollection** item) noexcept
{
    if (!item)
        return E_INVALIDARG;
    *item = nullptr;
    if (index < 0 || std::size_t(index) >= m_children.size())
        return E_INVALIDARG;
    // Children are held as IItemData, so one that offers no IItemCollection makes this call fail
    // with the query's own result.
    return m_children[std::size_t(index)]->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(item));
}

HRESULT CItemCollection::Clone(IItemCollection** copy) noexcept
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    return KvComCall([&]() -> HRESULT {
        // The earlier copy is dropped first; if this clone fails, FindItem has no copy to fall
        // back on.
        m_lastClone.Release();
        CComObject<CItemCollection>* created = nullptr;
        HRESULT hr = CComObject<CItemCollection>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        // CreateInstance hands back an object with no reference yet; this pointer takes the first
        // one, so the early returns free the object.
        CComPtr<IItemCollection> held(static_cast<IItemCollection*>(created));
        created->m_name = m_name;
        for (const auto& [name, value] : m_properties)
            created->m_properties[name] = value; // replaces the new object's "type"
        created->m_isQuiet = m_isQuiet;
        // Children are cloned in turn, not shared. One that offers no IItemCollection or fails to
        // clone is left out, so the copy can have fewer children.
        for (const CComPtr<IItemData>& child : m_children) {
            CComQIPtr<IItemCollection> collection(child.p);
            CComPtr<IItemCollection> childCopy;
            if (collection && SUCCEEDED(collection->Clone(&childCopy)) && childCopy)
                created->m_children.emplace_back(static_cast<IItemData*>(childCopy.p));
        }
        hr = held->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(copy));
        if (SUCCEEDED(hr))
            m_lastClone = held;
        return hr;
    });
}

HRESULT CItemCollection::FindItem(BSTR path, IItemCollection** item) noexcept
{
    if (!path)
        return E_POINTER;
    if (!item)
        return E_INVALIDARG;
    *item = nullptr;
    return KvComCall([&]() -> HRESULT {
        const std::u16string_view wanted = KvBstrView(path);
        for (const CComPtr<IItemData>& child : m_children) {
            const std::u16string name = nameOf(child);
            // An unnamed child would count as a prefix of any path, so it is skipped.
            if (name.empty() || name.size() > wanted.size() ||
                !equalsIgnoringCase(name, wanted.substr(0, name.size())))
                continue;
            if (name.size() == wanted.size())
                return child->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(item));
            // A prefix counts only up to a separator: child "file" does not take the path "file2".
            // The whole path is passed down, not the part after the slash, so a nested item is
            // found by a name that holds its full path, such as "file/open" below "file". The
            // first child that fits here decides the result; later siblings are not tried.
            if (wanted[name.size()] == u'/') {
                CComQIPtr<IItemCollection> collection(child.p);
                if (collection)
                    return collection->FindItem(path, item);
            }
        }
        if (m_lastClone)
            return m_lastClone->FindItem(path, item);
        return E_INVALIDARG;
    });
}

HRESULT CItemCollection::RemoveItem(BSTR name) noexcept
{
    if (!name)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        for (auto it = m_children.begin(); it != m_children.end(); ++it)
            if (equalsIgnoringCase(nameOf(*it), KvBstrView(name))) {
                // Erasing ends the use of the iterator, so the loop must stop here; a second child
                // of the same name stays.
                m_children.erase(it);
                return S_OK;
            }
        return E_INVALIDARG;
    });
}

HRESULT CItemCollection::InsertItem(BSTR before, LONG position, IItemData* item) noexcept
{
    if (!item)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        CComPtr<IItemData> held(item);
        // A matching name takes precedence over the position; an unknown name falls through to it.
        if (before && SysStringLen(before) > 0) {
            for (auto it = m_children.begin(); it != m_children.end(); ++it)
                if (equalsIgnoringCase(nameOf(*it), KvBstrView(before))) {
                    m_children.insert(it, held);
                    return S_OK;
                }
        }
        // With three children, position 1 inserts before the second, while -1 or 3 appends.
        if (position < 0 || std::size_t(position) >= m_children.size())
            m_children.push_back(held);
        else
            m_children.insert(m_children.begin() + position, held);
        return S_OK;
    });
}

HRESULT trelliqMakeItem(const char16_t* name, const std::u16string& caption, std::optional<UINT> iconId,
                        IItemCollection** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CItemCollection>* created = nullptr;
        HRESULT hr = CComObject<CItemCollection>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        CComPtr<IItemCollection> held(static_cast<IItemCollection*>(created));
        CComBSTR itemName(name);
        created->setName(itemName);
        CComBSTR captionKey(u"caption");
        hr = created->SetProperty(captionKey, CComVariant(std::u16string_view(caption)));
        if (FAILED(hr))
            return hr;
        // Without an id the property is left out altogether, so reading "iconID" fails rather than
        // giving 0.
        if (iconId) {
            CComBSTR iconKey(u"iconID");
            hr = created->SetProperty(iconKey, CComVariant(static_cast<unsigned int>(*iconId)));
            if (FAILED(hr))
                return hr;
        }
        return held->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(out));
    });
}

HRESULT trelliqSetLongProperty(IItemData* item, const char16_t* name, LONG value)
{
    if (!item)
        return E_INVALIDARG;
    CComBSTR key(name);
    return item->SetProperty(key, CComVariant(int(value)));
}

HRESULT trelliqSetUnknownProperty(IItemData* item, const char16_t* name, IUnknown* value)
{
    if (!item)
        return E_INVALIDARG;
    CComBSTR key(name);
    // A plain VARIANT borrows the pointer without counting it. It must not be cleared here, as
    // that would release a reference this function does not hold.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = value; // SetProperty copies (and counts) it
    return item->SetProperty(key, v);
}
