// CInfoNode: node of a scan-cache tree; its file form is in serialize().
#include "CInfoNode.h"

#include "CKVDiskCache_p.h"
#include "CSerializeHelper.h"

#include <algorithm>
#include <array>

namespace {

// Deepest nesting a cache file may hold. A path on Linux has at most PATH_MAX
// (4096) bytes, so at most 2048 components; deeper is a damaged file, and the
// reader must not recurse until the stack runs out.
constexpr int kMaxLevel = 2050;
// A node in the file is at least: name length, two sizes, four 32-bit values.
constexpr std::uint64_t kMinNodeBytes = 4 + 8 + 8 + 4 * 4;

} // namespace

CInfoNode::CInfoNode(bool withChildren)
{
    if (withChildren)
        m_children = std::make_unique<CChildList>();
}

CInfoNode::~CInfoNode()
{
    // Deleting a node does not take it out of its parent's list, so a child has to be detached
    // first, as removeChild does.
    clear();
}

void CInfoNode::clear()
{
    if (m_children) {
        // Each delete runs the child's destructor, which calls clear() again, so the subtree goes
        // depth first and the recursion is as deep as the tree.
        for (CInfoNode* child : *m_children)
            delete child;
        m_children.reset();
    }
    m_name.Empty();
    m_size = m_sizeOnDisk = 0;
    m_fileCount = m_folderCount = 0;
    m_attributes = 0;
    m_parent = nullptr;
}

void CInfoNode::enableChildren(bool enable)
{
    if (enable && !m_children)
        m_children = std::make_unique<CChildList>();
    else if (!enable)
        m_children.reset();
}

CInfoNode* CInfoNode::findChild(const CString& name) const
{
    if (!m_children)
        return nullptr;
    // A linear search, so addChild costs more with each sibling already present.
    for (CInfoNode* child : *m_children)
        if (child->m_name == name)
            return child;
    return nullptr;
}

// Sets the links one level down only; deeper levels need their own call.
void CInfoNode::setParentLinks()
{
    if (m_children)
        for (CInfoNode* child : *m_children)
            child->m_parent = this;
}

CInfoNode* CInfoNode::addChild(std::unique_ptr<CInfoNode> child)
{
    if (!child || findChild(child->m_name))
        return nullptr;
    enableChildren(true);
    // Folder children add nothing, because the sums cover direct files only. The file count is
    // left to the caller.
    if (!child->isDirectory()) {
        m_size += child->m_size;
        m_sizeOnDisk += child->m_sizeOnDisk;
    }
    child->m_parent = this;
    // The list takes the pointer before the unique_ptr lets go, so the child is still freed if
    // push_back throws.
    m_children->push_back(child.get());
    return child.release();
}

bool CInfoNode::removeChild(const CString& name)
{
    CInfoNode* child = findChild(name);
    if (!child)
        return false;
    if (!child->isDirectory()) {
        // The subtraction is capped because the sums are unsigned: taking 150 from 100 gives 0
        // instead of wrapping to a huge value.
        m_size -= std::min(m_size, child->m_size);
        m_sizeOnDisk -= std::min(m_sizeOnDisk, child->m_sizeOnDisk);
    }
    // This comes after the sums are adjusted, since child dangles from here on.
    detachChild(child); // deleted here
    return true;
}

std::unique_ptr<CInfoNode> CInfoNode::detachChild(const CInfoNode* child)
{
    if (!m_children)
        return nullptr;
    // The match is by address, not by name, so an equally named node elsewhere is not taken.
    const auto it = std::find(m_children->begin(), m_children->end(), child);
    if (it == m_children->end())
        return nullptr;
    std::unique_ptr<CInfoNode> found(*it);
    m_children->erase(it);
    found->m_parent = nullptr;
    return found;
}

std::unique_ptr<CInfoNode> CInfoNode::replaceChild(const CInfoNode* old, std::unique_ptr<CInfoNode> replacement)
{
    // A null replacement gives null back and leaves old in the list.
    if (!m_children || !replacement)
        return replacement;
    const auto it = std::find(m_children->begin(), m_children->end(), old);
    if (it == m_children->end())
        return replacement;
    // The old entry gets an owner before its slot is overwritten; otherwise its subtree would
    // leak.
    std::unique_ptr<CInfoNode> previous(*it);
    replacement->m_parent = this;
    *it = replacement.release(); // the list owns its entries
    previous->m_parent = nullptr;
    return previous;
}

CString CInfoNode::getPath() const
{
    // Collect the names first: building from the leaf up would copy the
    // growing string once per level. The chain stays on the stack for the
    // usual depths and the path is made in one allocation.
    constexpr std::size_t kShallow = 32;
    std::array<const CInfoNode*, kShallow> shallow;
    std::vector<const CInfoNode*> deep;
    std::size_t depth = 0, length = 0;
    for (const CInfoNode* node = this; node; node = node->m_parent, ++depth) {
        if (depth < kShallow) {
            shallow[depth] = node;
        } else {
            // The 33rd node moves the chain to the vector: the 32 already collected are copied
            // first, so indexes stay the same and deep alone holds the whole chain.
            if (deep.empty())
                deep.assign(shallow.begin(), shallow.end());
            deep.push_back(node);
        }
        length += std::size_t(node->m_name.GetLength()) + 1; // with room for its separator
    }
    const CInfoNode* const* chain = deep.empty() ? shallow.data() : deep.data();
    std::string path;
    path.reserve(length);
    // The leaf is at index 0 and the root at depth - 1, so counting down writes the root first.
    // Names "/", "usr" and "lib" give "/usr/lib", with no second slash after the root.
    for (std::size_t i = depth; i-- > 0;) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += chain[i]->m_name.str();
    }
    return CString(std::move(path));
}

std::uint32_t CInfoNode::packRawAttributes(std::uint32_t raw)
{
    struct Bit { std::uint32_t win32, packed; };
    static constexpr Bit kBits[] = {
        {0x20, kPackedArchive},     {0x800, kPackedCompressed}, {0x10, kPackedDirectory},
        {0x2, kPackedHidden},       {0x80, kPackedNormal},      {0x1, kPackedReadOnly},
        {0x4, kPackedSystem},       {0x100, kPackedTemporary},  {0x400, kPackedReparsePoint},
    };
    // Raw 0x30 (0x20 and 0x10) packs to 0x005, archive and directory. A raw bit without a row in
    // the table is dropped.
    std::uint32_t packed = 0;
    for (const Bit& bit : kBits)
        if (raw & bit.win32)
            packed |= bit.packed;
    return packed;
}

std::uint64_t CInfoNode::s_sizeOnDisk(const CDirEntry& entry, std::uint32_t clusterSize)
{
    const std::uint64_t bytes = entry.isCompressed() ? entry.allocatedBytes : entry.sizeBytes;
    return NCacheUtils::roundUpToCluster(bytes, clusterSize);
}

CInfoNode* CInfoNode::addChildFromFindData(const CDirEntry& entry, std::uint64_t compressedSize,
                                           const CString& entryPath, std::uint32_t clusterSize)
{
    auto child = std::make_unique<CInfoNode>(entry.isDirectory());
    child->m_name = CString(entry.name);
    child->m_attributes = packAttributes(entry);
    if (!entry.isDirectory()) {
        // The volume is asked only when the caller passes 0, so a caller adding many entries can
        // look the size up once and pass it each time.
        if (clusterSize == 0)
            clusterSize = NCacheUtils::clusterSizeOf(entryPath);
        child->m_size = entry.sizeBytes;
        const std::uint64_t bytes = entry.isCompressed() ? compressedSize : entry.sizeBytes;
        child->m_sizeOnDisk = NCacheUtils::roundUpToCluster(bytes, clusterSize);
        // A file with three names stores 3; one with a single name stores 0, which is what
        // linkCount() returns.
        child->m_fileCount = entry.linkCount > 1 ? entry.linkCount : 0;
    }
    enableChildren(true);
    child->m_parent = this;
    m_children->push_back(child.get());
    return child.release();
}

CInfoNode* CInfoNode::updateChildFromFind(const CDirEntry& entry, const CString& entryPath)
{
    const std::uint32_t cluster = NCacheUtils::clusterSizeOf(entryPath);
    if (CInfoNode* child = findChild(CString(entry.name))) {
        const std::uint64_t newSize = entry.sizeBytes;
        const std::uint64_t newOnDisk = s_sizeOnDisk(entry, cluster);
        // The child's old size leaves the sum before the new one joins: a sum of 100 with a file
        // going from 30 to 50 becomes 120. The child's fields are overwritten only afterwards,
        // because both sums need the old values.
        m_size = m_size - std::min(m_size, child->m_size) + newSize;
        m_sizeOnDisk = m_sizeOnDisk - std::min(m_sizeOnDisk, child->m_sizeOnDisk) + newOnDisk;
        child->m_size = newSize;
        child->m_sizeOnDisk = newOnDisk;
        child->m_attributes = packAttributes(entry);
        child->m_fileCount = entry.linkCount > 1 ? entry.linkCount : 0;
        return child;
    }
    CInfoNode* child = addChildFromFindData(entry, entry.allocatedBytes, entryPath, cluster);
    // addChildFromFindData leaves the sums alone, so they are brought up to date here; a new
    // folder child has sizes 0 and changes nothing.
    m_size += child->m_size;
    m_sizeOnDisk += child->m_sizeOnDisk;
    return child;
}

void CInfoNode::serialize(CSerializeHelper& helper, _CThreadSerializeHelper* progress, int level)
{
    // Both directions must handle the same fields in the same order: name, two sizes, attributes,
    // folder count, file count, child count, then each child's whole record in turn.
    if (helper.isWriting()) {
        helper.writeString(m_name);
        helper.writeQword(m_size);
        helper.writeQword(m_sizeOnDisk);
        helper.writeDword(m_attributes);
        helper.writeDword(m_folderCount);
        helper.writeDword(m_fileCount);
        // A missing list is written like an empty one, as count 0.
        if (!m_children) {
            helper.writeDword(0);
            return;
        }
        helper.writeDword(std::uint32_t(m_children->size()));
        for (CInfoNode* child : *m_children) {
            if (progress) {
                progress->step(level);
                if (progress->isCancel())
                    throw _CThreadSerializeHelper::CExc();
            }
            child->serialize(helper, progress, level + 1);
        }
        return;
    }

    // Checked before anything is read, so a damaged file stops the recursion at a fixed depth.
    if (level > kMaxLevel)
        throw CSerializeHelper::CError();
    helper.readString(m_name);
    m_size = helper.readQword();
    m_sizeOnDisk = helper.readQword();
    m_attributes = helper.readDword();
    m_folderCount = helper.readDword();
    m_fileCount = helper.readDword();
    const std::uint32_t count = helper.readDword();
    // The attributes just read decide whether this is a folder, so they must be in place before
    // the child count is used.
    if (!isDirectory()) {
        // the count of a file is written as 0 and ignored; no list for a file
        m_children.reset();
        return;
    }
    enableChildren(true);
    // A node that is read into again may hold children from before; they are owned raw pointers
    // and clearing the list alone would leak them.
    for (CInfoNode* child : *m_children)
        delete child;
    m_children->clear();
    // Each child takes at least kMinNodeBytes: a count the file cannot hold is
    // refused before the list is reserved.
    if (std::uint64_t(count) * kMinNodeBytes > helper.bytesLeft())
        throw CSerializeHelper::CError();
    // With at least 36 bytes per node, 72 bytes left allow a count of 2 at most. The product is
    // formed in 64 bits, so no 32-bit count can overflow it.
    m_children->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (progress && progress->isCancel())
            throw _CThreadSerializeHelper::CExc();
        // Made without a list, because only its own attributes, read in the nested call, tell
        // whether it is a folder.
        auto child = std::make_unique<CInfoNode>(false);
        child->m_parent = this;
        // appended before it is read, so a failure deletes it with this subtree
        m_children->push_back(child.get());
        CInfoNode* raw = child.release();
        // An exception from here leaves the nodes read so far in the tree, the last perhaps half
        // filled, and they are freed with the root.
        raw->serialize(helper, progress, level + 1);
        if (progress)
            progress->step(level);
    }
}
