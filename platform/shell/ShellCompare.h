// ShellCompare: the order of the items of one folder, as CompareIDs gives it:
// virtual folders first (Computer, Network, Control Panel, Printers), then
// volumes, then folders, then the rest; names by QCollator (numeric, case-
// insensitive), ties broken byte-wise, so only byte-equal items compare equal.
// With SHCIDS_CANONICALONLY the order is byte-wise alone. The collator follows
// the user's locale; under the C locale (which collates by code point and has
// no numeric or case-insensitive order) it uses English rules. User-interface thread
// (one collator per comparer).
#pragma once

#include "ItemIdList.h"

#include <memory>
#include <string>

class KV_EXPORT CShellItemComparer {
public:
    // folderPath: the file-system folder whose entries are compared ("" when the
    // items are no file-system entries); it tells folders from files.
    explicit CShellItemComparer(std::string folderPath);
    ~CShellItemComparer();
    CShellItemComparer(const CShellItemComparer&) = delete; // owns a collator
    CShellItemComparer& operator=(const CShellItemComparer&) = delete;

    // <0, 0 or >0 for the first items of a and b.
    int compareFirst(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b, bool isCanonical);
    // Names alone: collator order, then bytes.
    int compareNames(std::string_view a, std::string_view b);

private:
    class CImp;
    std::unique_ptr<CImp> m_imp;
};
