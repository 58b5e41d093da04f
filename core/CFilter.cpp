// Extension set operations and the "EXTENSION_FILTER" block of CFilter.
#include "CFilter.h"

#include "CSerializeInterface.h"

#include <string>

namespace {

// Keeps extensions as lower-cased map keys, so adding and finding ignore case and a repeated
// extension takes one entry. serialize() opens the block, lets insideSerialize() move the contents
// either way by the serializer's mode, then closes it.
CString _lower(const CString& text)
{
    CString out = text;
    out.MakeLower();
    return out;
}

} // namespace

bool CFilter::findFilter(const CString& extension) const
{
    return m_filterMap.count(_lower(extension)) != 0;
}

void CFilter::addFilter(const CString& extension)
{
    const CString key = _lower(extension);
    // emplace() leaves an existing entry alone: adding "TXT" after "txt" changes nothing.
    m_filterMap.emplace(key, key);
}

void CFilter::removeFilter(const CString& extension)
{
    m_filterMap.erase(extension);
}

CString CFilter::getFilter(unsigned index) const
{
    // Advancing past the end is undefined, so the range is checked first: with 3 entries, index 3
    // gives the empty text.
    if (index >= m_filterMap.size())
        return CString();
    auto it = m_filterMap.begin();
    std::advance(it, index);
    return it->first;
}

bool CFilter::operator==(const IFilter& other) const
{
    // With equal sizes and unique keys, looking in one direction is enough: {a, b} against {a, c}
    // fails at b.
    if (size() != other.size() || getName() != other.getName())
        return false;
    for (const auto& entry : m_filterMap)
        if (!other.findFilter(entry.first))
            return false;
    return true;
}

void CFilter::serialize(CSerializeInterface& serializer)
{
    if (startSerialize(serializer))
        insideSerialize(serializer);
    // The block is closed even when opening it failed.
    endSerialize(serializer);
}

bool CFilter::startSerialize(CSerializeInterface& serializer)
{
    return serializer.openBlock("EXTENSION_FILTER");
}

void CFilter::endSerialize(CSerializeInterface& serializer)
{
    serializer.closeBlock();
}

CString CFilter::makeItemName(unsigned long index)
{
    return CString("item") + CString(std::to_string(index));
}

void CFilter::insideSerialize(CSerializeInterface& serializer)
{
    // Saving writes this size; loading overwrites it with the stored count.
    std::uint32_t count = size();
    serializer.setName("filter_name");
    serializer.serializeString(m_name);
    serializer.setName("num_items");
    serializer.serializeDword(count);

    if (serializer.getMode() == CSerializeInterface::kModeLoad) {
        clear();
        // Stop at the first missing item: a damaged count (say -1) must not
        // walk billions of indexes, and a missing item must not add the empty
        // extension (which would match every file without one).
        for (std::uint32_t index = 0; index < count; ++index) {
            CString text;
            serializer.setName(makeItemName(index));
            serializer.serializeString(text);
            if (!serializer.getLastResult())
                break;
            // Goes through addFilter() so stored text is lower-cased again; duplicates merge, so
            // size() can end below count.
            addFilter(text);
        }
        return;
    }
    unsigned long index = 0;
    for (const auto& entry : m_filterMap) {
        // The map key is const and serializeString() takes a variable it can also fill, hence the
        // copy.
        CString text = entry.first;
        serializer.setName(makeItemName(index++));
        serializer.serializeString(text);
    }
}
