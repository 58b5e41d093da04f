// CSearchHelper: the captions of an open chevron gallery as the type-ahead
// searches them, lower-cased, in item order. The lists are not sorted (a
// folder's order is the shell's, virtual items first), so every search scans
// every caption. User-interface thread, owned by the gallery.
#pragma once

#include <QString>

#include <vector>

namespace nspMiscClasses {

// What the type-ahead needs of a gallery.
class ISearchSupport {
public:
    // Indexes of the items that match the typed text, in item order: the items
    // whose caption begins with the text's first character, or, for a longer
    // text, the first item whose caption begins with the whole text when there
    // is one. Empty for an empty text or no match.
    virtual std::vector<int> FindItems(const QString& text) const = 0;
    // Makes that item the gallery's selection; -1 clears it.
    virtual void SelectItem(int index) = 0;

protected:
    ~ISearchSupport() = default;
};

class CSearchHelper {
public:
    void addCaption(const QString& caption);
    void clear() { m_captions.clear(); }
    int count() const { return static_cast<int>(m_captions.size()); }

    std::vector<int> FindItems(const QString& text) const;

private:
    std::vector<QString> m_captions; // lower-cased
};

} // namespace nspMiscClasses
