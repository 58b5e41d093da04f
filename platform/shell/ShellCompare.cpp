// Item order: kind, then folders before files, then collated names with byte ties.
#include "ShellCompare.h"

#include <TextConv.h>

#include <QCollator>
#include <QLocale>

#include <cstring>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// A kind byte outside the three known ones gets 3 and so sorts last.
int kindRank(ShellItemKind kind)
{
    switch (kind) {
    case ShellItemKind::VirtualFolder:
        return 0;
    case ShellItemKind::Volume:
        return 1;
    case ShellItemKind::FileSystem:
        return 2;
    }
    return 3;
}

// The rank is the position in the order array, so Computer gives 0 and Printers 3. An item without
// a class id, or with another one, gets 4; equal ranks are then settled by payload bytes.
int virtualRank(const CShellItemView& item)
{
    const auto clsid = KvItemClsid(item);
    const CLSID* order[] = {&CLSID_MyComputer, &CLSID_NetworkPlaces, &CLSID_ControlPanel, &CLSID_Printers};
    for (int i = 0; i < 4; ++i)
        if (clsid && *clsid == *order[i])
            return i;
    return 4;
}

int byteOrder(std::string_view a, std::string_view b)
{
    // Only the common length is compared, then the shorter text goes first: "ab" against "abc"
    // ties on two bytes and gives -1.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
} // namespace

// State behind one comparer: the folder path, the collator and the folder-or-file answers. An
// answer once stored stays for the comparer's life, so a sort sees one consistent order even if an
// entry changes on disk meanwhile.
class CShellItemComparer::CImp {
public:
    std::string m_folder;
    std::optional<QCollator> m_collator; // made on first use
    // folder or not, by name: a sort asks about each entry many times
    mutable std::unordered_map<std::string, bool> m_isFolder;

    QCollator& collator()
    {
        if (!m_collator) {
            // the C locale collates by code point and ignores the options: names then sort as in English
            const QLocale system;
            m_collator.emplace(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                               : system);
            // Digit runs compare as numbers, so "file2" comes before "file10".
            m_collator->setNumericMode(true);
            m_collator->setCaseSensitivity(Qt::CaseInsensitive);
        }
        return *m_collator;
    }

    bool isFolder(std::string_view name) const
    {
        // Without a folder path nothing is looked up on disk; both sides answer false and the
        // names decide.
        if (m_folder.empty())
            return false;
        const auto known = m_isFolder.find(std::string(name));
        if (known != m_isFolder.end())
            return known->second;
        const std::string path = m_folder + (m_folder.back() == '/' ? "" : "/") + std::string(name);
        // stat follows links. If it fails, as for an entry that has vanished, the name counts as a
        // file.
        struct stat st {};
        // a link to a folder sorts with the folders, as it is listed with them
        const bool isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        m_isFolder.emplace(std::string(name), isFolder);
        return isFolder;
    }
};

CShellItemComparer::CShellItemComparer(std::string folderPath) : m_imp(std::make_unique<CImp>())
{
    m_imp->m_folder = std::move(folderPath);
}

CShellItemComparer::~CShellItemComparer() = default;

int CShellItemComparer::compareNames(std::string_view a, std::string_view b)
{
    // The collator ignores case, so "a" and "A" tie here; the bytes then put "A" (0x41) before "a"
    // (0x61).
    const int collated = sign(m_imp->collator().compare(toQString(a), toQString(b)));
    return collated != 0 ? collated : byteOrder(a, b);
}

int CShellItemComparer::compareFirst(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b, bool isCanonical)
{
    const auto ia = KvReadItem(a);
    const auto ib = KvReadItem(b);
    if (!ia || !ib)
        return ia ? 1 : (ib ? -1 : 0); // the empty (or unreadable) list first
    // The canonical order needs neither locale nor disk: the kind byte first, then the payload
    // bytes.
    if (isCanonical) {
        if (ia->kind != ib->kind)
            return BYTE(ia->kind) < BYTE(ib->kind) ? -1 : 1;
        return byteOrder(ia->payload, ib->payload);
    }
    const int ka = kindRank(ia->kind), kb = kindRank(ib->kind);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    if (ia->kind == ShellItemKind::VirtualFolder) {
        const int ra = virtualRank(*ia), rb = virtualRank(*ib);
        if (ra != rb)
            return ra < rb ? -1 : 1;
        return byteOrder(ia->payload, ib->payload);
    }
    if (ia->kind == ShellItemKind::FileSystem) {
        // Both kinds are equal by now, so this only splits folders from files within one
        // directory.
        const bool fa = m_imp->isFolder(ia->payload), fb = m_imp->isFolder(ib->payload);
        if (fa != fb)
            return fa ? -1 : 1;
    }
    return compareNames(ia->payload, ib->payload);
}
