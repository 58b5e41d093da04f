/*
 * Serves the Win32 registry calls from two hives, one for the user and one for the machine, and
 * shows HKEY_CLASSES_ROOT as a merged view of Software\Classes in both. An open handle is a number
 * standing for a root, a path and an access mask; a call resolves it, derives the hive layers from
 * it and works on those. Query and enumeration calls share a merged copy kept per handle, while
 * changing calls go to the hives through read and write callbacks. The handle table and the
 * handler for unwritable hives are process-wide, each behind its own mutex.
 */
#include "Registry.h"

#include "RegistryHive_p.h"

#include "MessageBoxService.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// ClassesRoot has no store of its own; _layers() maps it onto a path in both hives.
enum class Root { ClassesRoot, CurrentUser, LocalMachine };

// What a handle stands for: a key path below a predefined root. Keys are
// found again by path at every call, because any call may re-read a hive.
struct KeyRef {
    Root root = Root::CurrentUser;
    std::vector<std::string> path;
    // The mask asked for at opening, kept as given; _resolveFor() compares later calls with it.
    REGSAM access = KEY_ALL_ACCESS;
};

// One hive's part of a key: the hive and the path of the key inside it.
struct Layer {
    // Not owned: points at the hive object that currentUserHive() or localMachineHive() returns.
    CRegistryHive* hive;
    std::vector<std::string> path;
    // Lets _changeEveryLayer() pass over the machine's share of a classes key when that hive
    // cannot be written.
    bool isMachine;
};

// A key as the caller sees it, copied out of its layers.
struct MergedKey {
    bool exists = false;
    // In layer order, per-user names first; RegEnumKeyExA uses the caller's index directly on this
    // list.
    std::vector<std::string> subKeys;
    std::vector<CRegValue> values;
    std::uint64_t fileTimeTicks = 0;
};

// The merged key an open handle last read, with the generations of the hives
// it came from: an enumeration step serves it as long as no hive changed, so
// walking n sub-keys merges the key once instead of n times.
struct Snapshot {
    std::vector<std::uint64_t> generations; // one per layer, in layer order
    // Shared and const, so a reader keeps its copy while another thread replaces or erases the
    // snapshot.
    std::shared_ptr<const MergedKey> merged;
};

// Maps handle numbers to their KeyRef and to the last snapshot, both under one mutex. Lookups hand
// out a copy or a shared pointer, so no reference into the maps outlives the lock.
class HandleTable {
public:
    // The process's open registry keys; handles are never reused.
    static HandleTable& instance()
    {
        static HandleTable s_table;
        return s_table;
    }
    HKEY add(KeyRef ref)
    {
        const std::lock_guard lock(m_mutex);
        // Counting up before use makes 0x1008 the first handle; zero is never given out at the
        // start, and _resolve() treats a null key as invalid.
        m_next += 8;
        if (m_next >= 0x80000000u && m_next < 0x80000100u)
            m_next = 0x80000100u; // keep clear of the predefined keys
        m_keys.emplace(m_next, std::move(ref));
        return reinterpret_cast<HKEY>(m_next);
    }
    bool find(HKEY key, KeyRef& out)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_keys.find(reinterpret_cast<std::uintptr_t>(key));
        if (it == m_keys.end())
            return false;
        out = it->second;
        return true;
    }
    bool remove(HKEY key)
    {
        const std::lock_guard lock(m_mutex);
        // The snapshot goes with its handle. Since numbers are not reused, a leftover one would
        // never be asked for again.
        m_snapshots.erase(reinterpret_cast<std::uintptr_t>(key));
        return m_keys.erase(reinterpret_cast<std::uintptr_t>(key)) != 0;
    }
    // The handle's (or predefined key's) snapshot when it was taken at exactly these generations.
    std::shared_ptr<const MergedKey> snapshot(HKEY key, const std::vector<std::uint64_t>& generations)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_snapshots.find(reinterpret_cast<std::uintptr_t>(key));
        // The whole list must match: for a classes key a change in either hive makes the snapshot
        // stale.
        if (it == m_snapshots.end() || it->second.generations != generations)
            return nullptr;
        return it->second.merged;
    }
    void keepSnapshot(HKEY key, std::vector<std::uint64_t> generations, std::shared_ptr<const MergedKey> merged)
    {
        const std::lock_guard lock(m_mutex);
        const auto id = reinterpret_cast<std::uintptr_t>(key);
        // Another thread may have closed the handle during the merge; storing now would leave an
        // entry that no close removes. Predefined keys are not in m_keys and so are let through.
        if (!_isPredefined(key) && m_keys.find(id) == m_keys.end())
            return; // closed meanwhile
        m_snapshots[id] = Snapshot{std::move(generations), std::move(merged)};
    }

private:
    static bool _isPredefined(HKEY key)
    {
        return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
    }

    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, KeyRef> m_keys;
    std::unordered_map<std::uintptr_t, Snapshot> m_snapshots; // handles that read their key
    std::uintptr_t m_next = 0x1000;
};

const std::vector<std::string> kClassesPath = {"Software", "Classes"};

// Turns a handle into its KeyRef. Predefined keys get an empty path and full access without a
// table lookup. ERROR_SUCCESS is 0, which is why callers can test the result directly in an if.
LONG _resolve(HKEY key, KeyRef& out)
{
    if (key == HKEY_CLASSES_ROOT)
        out = KeyRef{Root::ClassesRoot, {}, KEY_ALL_ACCESS};
    else if (key == HKEY_CURRENT_USER)
        out = KeyRef{Root::CurrentUser, {}, KEY_ALL_ACCESS};
    else if (key == HKEY_LOCAL_MACHINE)
        out = KeyRef{Root::LocalMachine, {}, KEY_ALL_ACCESS};
    else if (!key || !HandleTable::instance().find(key, out))
        return LONG(ERROR_INVALID_HANDLE);
    return LONG(ERROR_SUCCESS);
}

// "A\\B\\" -> {"A", "B"}; empty parts (doubled or outer separators) are skipped.
std::vector<std::string> _split(const char* subKey)
{
    std::vector<std::string> parts;
    if (!subKey)
        return parts;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        const auto sep = rest.find('\\');
        // When no separator is left, sep is npos and substr() takes the whole rest as the last
        // part.
        const std::string_view part = rest.substr(0, sep);
        if (!part.empty())
            parts.emplace_back(part);
        rest.remove_prefix(sep == std::string_view::npos ? rest.size() : sep + 1);
    }
    return parts;
}

std::vector<std::string> _join(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Per-user layer first: it wins where both hold the same name.
std::vector<Layer> _layers(const KeyRef& ref)
{
    switch (ref.root) {
    case Root::CurrentUser: return {Layer{&currentUserHive(), ref.path, false}};
    case Root::LocalMachine: return {Layer{&localMachineHive(), ref.path, true}};
    case Root::ClassesRoot:
        return {Layer{&currentUserHive(), _join(kClassesPath, ref.path), false},
                Layer{&localMachineHive(), _join(kClassesPath, ref.path), true}};
    }
    return {};
}

// Picks the one hive that new keys and values go to. Classes go to the machine hive when it can be
// written, else to the user's; the other roots have a single layer, so front and back are the
// same.
Layer _writeLayer(const KeyRef& ref)
{
    const std::vector<Layer> layers = _layers(ref);
    if (ref.root == Root::ClassesRoot && !registryMachineHiveWritable())
        return layers.front();
    return layers.back();
}

// Merges the layers into one copy. The first layer to insert a folded name wins: with user values
// A and B and machine values B and C, the result is A, the user's B, and C.
MergedKey _gather(const KeyRef& ref)
{
    MergedKey merged;
    merged.exists = ref.path.empty(); // a predefined key always exists
    std::set<std::string> seenKeys, seenValues;
    for (const Layer& layer : _layers(ref)) {
        bool found = false;
        // Names and values are copied inside the callback, because the tree may be read anew by a
        // later call and pointers into it must not be kept.
        layer.hive->read([&](const CRegKey& root) {
            const CRegKey* key = root.findPath(layer.path);
            if (!key)
                return;
            found = true;
            for (const auto& child : key->children)
                if (seenKeys.insert(child->fold).second)
                    merged.subKeys.push_back(child->name);
            for (const CRegValue& value : key->values)
                if (seenValues.insert(value.fold).second)
                    merged.values.push_back(value);
        });
        if (found) {
            merged.exists = true;
            // The time belongs to the hive, not to the single key; a key found in both hives gets
            // the later one.
            merged.fileTimeTicks = std::max(merged.fileTimeTicks, layer.hive->fileTimeTicks());
        }
    }
    return merged;
}

// Merges afresh from the hives and does not consult a snapshot, so a change made since the last
// reading call counts.
bool _keyExists(const KeyRef& ref) { return _gather(ref).exists; }

// Resolves key and checks that its handle was opened with the access a call needs.
LONG _resolveFor(HKEY key, REGSAM access, KeyRef& ref)
{
    if (const LONG error = _resolve(key, ref))
        return error;
    // All the requested bits must be in the handle's mask. An access of 0, as RegQueryInfoKeyA
    // passes, is met by any handle.
    return LONG((ref.access & access) == access ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
}

// What a reading call sees of an open key, which must still exist: the
// handle's snapshot while none of the key's hives changed, else a new merge.
// The generations are taken before the merge, so a change that slips in
// between only makes the next call merge again.
LONG _readKey(HKEY key, REGSAM access, std::shared_ptr<const MergedKey>& merged)
{
    KeyRef ref;
    if (const LONG error = _resolveFor(key, access, ref))
        return error;
    std::vector<std::uint64_t> generations;
    bool isKnown = true;
    for (const Layer& layer : _layers(ref)) {
        std::uint64_t generation = 0;
        // Once one generation cannot be had, the later hives are not asked and their entries stay
        // 0. The list is then unusable, so a snapshot is neither looked up nor stored.
        isKnown = isKnown && layer.hive->generation(generation) == ERROR_SUCCESS;
        generations.push_back(generation);
    }
    HandleTable& table = HandleTable::instance();
    merged = isKnown ? table.snapshot(key, generations) : nullptr;
    if (!merged) {
        merged = std::make_shared<const MergedKey>(_gather(ref));
        if (isKnown)
            table.keepSnapshot(key, std::move(generations), merged);
    }
    // A key that was deleted after its handle was opened is reported here, from a snapshot as well
    // as from a new merge.
    return LONG(merged->exists ? ERROR_SUCCESS : ERROR_KEY_DELETED);
}

// The stored bytes for data handed to RegSetValueEx.
LONG _normalize(DWORD type, const BYTE* data, DWORD size, std::string& out)
{
    // Null data is accepted only with size 0, which stands for an empty value.
    if (!data && size != 0)
        return LONG(ERROR_INVALID_PARAMETER);
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Cuts at the first NUL and then adds exactly one: "ab" and "ab\0cd" are both stored as
        // "ab\0", whether or not the caller counted the terminator.
        out = std::string(bytes.substr(0, bytes.find('\0')));
        out += '\0';
        return LONG(ERROR_SUCCESS);
    case REG_MULTI_SZ: {
        // the final NUL is either the list's end or the last string's end: both read the same
        std::string_view rest = bytes;
        if (!rest.empty() && rest.back() == '\0')
            rest.remove_suffix(1);
        out.clear();
        // Rebuilds the list with one NUL after each string and one at the end. "a\0b\0" and
        // "a\0b\0\0" both come out as "a\0b\0\0", and empty data becomes a single NUL.
        while (!rest.empty()) {
            const auto nul = rest.find('\0');
            out += rest.substr(0, nul);
            out += '\0';
            rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
        }
        out += '\0';
        return LONG(ERROR_SUCCESS);
    }
    case REG_DWORD:
    case REG_QWORD:
        // A number must have its exact width; shorter data is not padded and longer data is not
        // cut.
        if (size != (type == REG_DWORD ? 4u : 8u))
            return LONG(ERROR_INVALID_PARAMETER);
        out = std::string(bytes);
        return LONG(ERROR_SUCCESS);
    case REG_BINARY:
        out = std::string(bytes);
        return LONG(ERROR_SUCCESS);
    }
    // Types without a case above are refused, so they cannot be stored through RegSetValueExA.
    return LONG(ERROR_INVALID_PARAMETER);
}

// Copies `text` with its NUL into a caller's buffer of *size characters.
LONG _copyName(const std::string& text, LPSTR buffer, LPDWORD size)
{
    if (!buffer || !size)
        return LONG(ERROR_INVALID_PARAMETER);
    // On entry *size counts the NUL, on success it is set without it: "abc" needs at least 4 and
    // reports 3. When the buffer is too small, *size is left as it was.
    if (text.size() + 1 > *size)
        return LONG(ERROR_MORE_DATA);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = DWORD(text.size());
    return LONG(ERROR_SUCCESS);
}

// Gives out the type, the size and the bytes as far as the caller asks for them. The type is
// written first, so it is also set when the call then fails for lack of space.
LONG _copyData(const CRegValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (type)
        *type = value.type;
    if (data && !dataSize)
        return LONG(ERROR_INVALID_PARAMETER);
    // Without a size pointer only the type was wanted.
    if (!dataSize)
        return LONG(ERROR_SUCCESS);
    const DWORD needed = DWORD(value.data.size());
    // Copies nothing when the buffer is too small but reports the size needed, so the caller can
    // allocate and call again. A null buffer takes the path below and gets the size with
    // ERROR_SUCCESS.
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return LONG(ERROR_MORE_DATA);
    }
    if (data)
        std::memcpy(data, value.data.data(), needed);
    *dataSize = needed;
    return LONG(ERROR_SUCCESS);
}

// Runs `change` on the key in every layer that holds it and may be written.
// Answers ERROR_FILE_NOT_FOUND when no layer matched, ERROR_ACCESS_DENIED when
// only a layer that may not be written did.
LONG _changeEveryLayer(const KeyRef& ref, const std::vector<std::string>& keyPath,
                       const std::function<bool(CRegKey& key)>& matches, const std::function<void(CRegKey& key)>& change)
{
    // keyPath replaces the handle's own path because deleting a key is a change to the key above
    // it.
    KeyRef target = ref;
    target.path = keyPath;
    bool changedAny = false, refused = false;
    for (const Layer& layer : _layers(target)) {
        bool present = false;
        // Looks first with a read, so a layer that has nothing to change is not opened for
        // writing.
        layer.hive->read([&](const CRegKey& root) {
            CRegKey* key = root.findPath(layer.path);
            present = key && matches(*key);
        });
        if (!present)
            continue;
        // Only the classes view skips the machine hive like this. Under HKEY_LOCAL_MACHINE it is
        // the sole layer, so the write is tried and its own error is returned.
        if (ref.root == Root::ClassesRoot && layer.isMachine && !registryMachineHiveWritable()) {
            refused = true;
            continue;
        }
        const DWORD error = layer.hive->write([&](CRegKey& root, bool& changed) -> DWORD {
            CRegKey* key = root.findPath(layer.path);
            // The test is repeated because the read above and this write are separate steps and
            // the tree may have changed in between.
            if (!key || !matches(*key))
                return ERROR_SUCCESS; // gone meanwhile: another process did it
            change(*key);
            changed = true;
            return ERROR_SUCCESS;
        });
        if (error != ERROR_SUCCESS)
            return LONG(error);
        // Set also when the key had vanished by the time of the write: what the caller wanted gone
        // is gone, so this counts as success.
        changedAny = true;
    }
    if (changedAny)
        return LONG(ERROR_SUCCESS);
    // The refusal matters only when no other layer was changed; one successful layer makes the
    // whole call succeed.
    return LONG(refused ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
}

} // namespace

// Decides where changes to HKEY_CLASSES_ROOT go, both for _writeLayer() and for
// _changeEveryLayer().
bool registryMachineHiveWritable() { return localMachineHive().isWritable(); }

std::string registryMachineHiveFile() { return localMachineHive().filePath(); }

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result)
{
    if (!result)
        return LONG(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    KeyRef parent;
    if (const LONG error = _resolve(key, parent))
        return error;
    // The new path extends the parent's. A null or empty subKey adds no parts, so the same key is
    // opened again under its own handle and access mask, to be closed separately.
    KeyRef ref{parent.root, _join(parent.path, _split(subKey)), desired};
    if (!_keyExists(ref))
        return LONG(ERROR_FILE_NOT_FOUND);
    *result = HandleTable::instance().add(std::move(ref));
    return LONG(ERROR_SUCCESS);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                     REGSAM desired, const void* /*security*/, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return LONG(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    KeyRef parent;
    if (const LONG error = _resolve(key, parent))
        return error;
    KeyRef ref{parent.root, _join(parent.path, _split(subKey)), desired};
    DWORD how = REG_OPENED_EXISTING_KEY;
    if (!_keyExists(ref)) {
        // The right to create is needed only when the key is missing; opening an existing one does
        // not ask for it.
        if (!(parent.access & KEY_CREATE_SUB_KEY))
            return LONG(ERROR_ACCESS_DENIED);
        // The loop below makes every missing part, so without this check it would bring a deleted
        // parent back to life.
        if (!_keyExists(parent))
            return LONG(ERROR_KEY_DELETED);
        const Layer layer = _writeLayer(ref);
        const DWORD error = layer.hive->write([&](CRegKey& root, bool& changed) -> DWORD {
            CRegKey* at = &root;
            // Walks down from the hive's root and adds what is missing: for "A\B\C" with only A
            // present, B and C are made in one write.
            for (const std::string& part : layer.path) {
                CRegKey* next = at->findChild(part);
                if (!next) {
                    next = &at->addChild(part);
                    // Stays unset when all the parts turn out to exist, for instance because
                    // another process made them since the check.
                    changed = true;
                }
                at = next;
            }
            return ERROR_SUCCESS;
        });
        if (error != ERROR_SUCCESS)
            return LONG(error);
        how = REG_CREATED_NEW_KEY;
    }
    if (disposition)
        *disposition = how;
    *result = HandleTable::instance().add(std::move(ref));
    return LONG(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key)
{
    // Predefined keys are not in the handle table, so closing one succeeds without doing anything
    // and the key stays usable.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return LONG(ERROR_SUCCESS);
    return LONG(HandleTable::instance().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    // Holding the shared pointer keeps the values alive to the end of the call, even if another
    // thread closes the handle.
    std::shared_ptr<const MergedKey> snapshot;
    if (const LONG error = _readKey(key, KEY_QUERY_VALUE, snapshot))
        return error;
    const MergedKey& merged = *snapshot;
    // A null name means the same as the empty one, the key's default value. The comparison uses
    // the folded form, as the merge does.
    const std::string fold = registryFoldName(valueName ? valueName : "");
    for (const CRegValue& value : merged.values)
        if (value.fold == fold)
            return _copyData(value, type, data, dataSize);
    return LONG(ERROR_FILE_NOT_FOUND);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize)
{
    KeyRef ref;
    if (const LONG error = _resolveFor(key, KEY_SET_VALUE, ref))
        return error;
    std::string stored;
    // Rights and data are checked before a hive is touched, so a malformed call leaves nothing
    // behind.
    if (const LONG error = _normalize(type, data, dataSize, stored))
        return error;
    if (!_keyExists(ref))
        return LONG(ERROR_KEY_DELETED);
    const Layer layer = _writeLayer(ref);
    const std::string name = valueName ? valueName : "";
    return LONG(layer.hive->write([&](CRegKey& root, bool& changed) -> DWORD {
        CRegKey* at = root.findPath(layer.path);
        // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE have one hive each, so a key missing here was
        // deleted after the check above.
        if (!at && ref.root != Root::ClassesRoot)
            return ERROR_KEY_DELETED;
        if (!at) {
            // the key so far lives only in the other classes hive: make it here
            at = &root;
            for (const std::string& part : layer.path)
                at = &at->addChild(part);
        }
        at->setValue(name, type, stored);
        // Set without comparing old and new data, so storing an equal value counts as a change
        // too.
        changed = true;
        return ERROR_SUCCESS;
    }));
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    KeyRef ref;
    if (const LONG error = _resolveFor(key, KEY_SET_VALUE, ref))
        return error;
    if (!_keyExists(ref))
        return LONG(ERROR_KEY_DELETED);
    const std::string name = valueName ? valueName : "";
    // The value is removed from each layer that holds it and may be written; taking only the
    // user's would uncover the machine's value of the same name.
    return _changeEveryLayer(
        ref, ref.path, [&](CRegKey& k) { return k.findValue(name) != nullptr; },
        [&](CRegKey& k) { k.removeValue(name); });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    KeyRef parent;
    if (const LONG error = _resolve(key, parent))
        return error;
    if (!subKey)
        return LONG(ERROR_INVALID_PARAMETER);
    KeyRef target = parent;
    // An empty subKey leaves the path unchanged, so the call then aims at the handle's own key.
    target.path = _join(parent.path, _split(subKey));
    if (target.path.empty())
        return LONG(ERROR_ACCESS_DENIED); // a predefined key stays
    // Checks the merged view, so a sub-key in either hive blocks the deletion, even if the other
    // hive's part of the key is empty.
    const MergedKey merged = _gather(target);
    if (!merged.exists)
        return LONG(ERROR_FILE_NOT_FOUND);
    if (!merged.subKeys.empty())
        return LONG(ERROR_ACCESS_DENIED);
    // A key is removed from its parent's children: {"A", "B"} becomes the parent {"A"} and the
    // name "B". For a key directly below a root the parent path is empty.
    std::vector<std::string> above = target.path;
    const std::string last = above.back();
    above.pop_back();
    return _changeEveryLayer(
        target, above, [&](CRegKey& k) { return k.findChild(last) != nullptr; },
        [&](CRegKey& k) { k.removeChild(last); });
}

// Works in two ways: without a subKey, or with one that adds no parts, the key itself is emptied
// and kept; otherwise the named key is removed together with all below it.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    KeyRef parent;
    if (const LONG error = _resolve(key, parent))
        return error;
    KeyRef target = parent;
    target.path = _join(parent.path, _split(subKey));
    if (!subKey || target.path == parent.path) {
        // empty the key, keep it
        if (!_keyExists(target))
            return LONG(ERROR_KEY_DELETED);
        // Only layers that still hold something match, so ERROR_FILE_NOT_FOUND means there was
        // nothing to clear, not that the key is missing.
        const LONG error = _changeEveryLayer(
            target, target.path, [](CRegKey& k) { return !k.children.empty() || !k.values.empty(); },
            [](CRegKey& k) {
                k.children.clear();
                k.values.clear();
            });
        return error == LONG(ERROR_FILE_NOT_FOUND) ? LONG(ERROR_SUCCESS) : error; // already empty
    }
    // The path has at least one part here, as it differs from the parent's only by added ones, so
    // back() is valid.
    std::vector<std::string> above = target.path;
    const std::string last = above.back();
    above.pop_back();
    return _changeEveryLayer(
        target, above, [&](CRegKey& k) { return k.findChild(last) != nullptr; },
        [&](CRegKey& k) { k.removeChild(last); });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD /*reserved*/, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWriteTime)
{
    std::shared_ptr<const MergedKey> snapshot;
    if (const LONG error = _readKey(key, KEY_ENUMERATE_SUB_KEYS, snapshot))
        return error;
    const MergedKey& merged = *snapshot;
    // The index counts through the merged list. If a hive changes between two steps, the next call
    // uses a new merge, in which the same index may name another key.
    if (index >= merged.subKeys.size())
        return LONG(ERROR_NO_MORE_ITEMS);
    if (const LONG error = _copyName(merged.subKeys[index], name, nameSize))
        return error;
    // The class is always reported as empty, with length 0, and the buffer is touched only when it
    // has room for the NUL.
    if (keyClass && classSize && *classSize > 0)
        keyClass[0] = 0; // keys carry no class here
    if (classSize)
        *classSize = 0;
    if (lastWriteTime)
        *lastWriteTime = fileTimeFromU64(merged.fileTimeTicks);
    return LONG(ERROR_SUCCESS);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD /*reserved*/, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize)
{
    std::shared_ptr<const MergedKey> snapshot;
    if (const LONG error = _readKey(key, KEY_QUERY_VALUE, snapshot))
        return error;
    const MergedKey& merged = *snapshot;
    if (index >= merged.values.size())
        return LONG(ERROR_NO_MORE_ITEMS);
    const CRegValue& value = merged.values[index];
    // The name is copied before the data. When the data buffer then proves too small,
    // *valueNameSize already holds the length without the NUL, so the caller must set it again
    // before retrying.
    if (const LONG error = _copyName(value.name, valueName, valueNameSize))
        return error;
    return _copyData(value, type, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD /*reserved*/, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime)
{
    std::shared_ptr<const MergedKey> snapshot;
    // Asks for no particular right, so any open handle may be queried.
    if (const LONG error = _readKey(key, 0, snapshot))
        return error;
    const MergedKey& merged = *snapshot;
    // Name lengths leave out the NUL, so a buffer for RegEnumKeyExA needs one more. Data lengths
    // are stored bytes: a REG_SZ "ab" set through RegSetValueExA counts 3.
    std::size_t longestKey = 0, longestName = 0, longestData = 0;
    for (const std::string& sub : merged.subKeys)
        longestKey = std::max(longestKey, sub.size());
    for (const CRegValue& value : merged.values) {
        longestName = std::max(longestName, value.name.size());
        longestData = std::max(longestData, value.data.size());
    }
    if (keyClass && classSize && *classSize > 0)
        keyClass[0] = 0;
    if (classSize)
        *classSize = 0;
    if (subKeys)
        *subKeys = DWORD(merged.subKeys.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = DWORD(longestKey);
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = DWORD(merged.values.size());
    if (maxValueNameLength)
        *maxValueNameLength = DWORD(longestName);
    if (maxValueLength)
        *maxValueLength = DWORD(longestData);
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        *lastWriteTime = fileTimeFromU64(merged.fileTimeTicks);
    return LONG(ERROR_SUCCESS);
}

namespace {

// Guards s_problemHandler for the setter and for registryReportUnwritable().
std::mutex s_problemMutex;
KvRegistryProblemHandler s_problemHandler; // empty: the standard handler

// Used while no handler is installed. The text goes to the log in any case, and KvMessageBox()
// shows a window only when called on the user-interface thread.
void standardProblemHandler(const std::string& hivePath, DWORD error)
{
    std::string text = "The settings store \"" + hivePath + "\" cannot be written (" + win32ErrorMessage(error) +
                       "). The window placement and other settings of this session will not be kept.";
    qWarning("registry: %s", text.c_str());
    KvMessageBox(text.c_str(), "Korvane", MB_OK | MB_ICONWARNING);
}

} // namespace

KvRegistryProblemHandler KvSetRegistryProblemHandler(KvRegistryProblemHandler handler)
{
    std::lock_guard lock(s_problemMutex);
    // Swaps under the lock and returns the old handler, so a caller can put it back later.
    return std::exchange(s_problemHandler, std::move(handler));
}

void registryReportUnwritable(const std::string& hivePath, DWORD error)
{
    // Copied under the lock and called after its release: a handler that installs another one
    // would otherwise wait for a mutex its own thread holds.
    KvRegistryProblemHandler handler;
    {
        std::lock_guard lock(s_problemMutex);
        handler = s_problemHandler;
    }
    // Calling an empty std::function throws, so the empty state has to be sorted out here.
    if (handler)
        handler(hivePath, error);
    else
        standardProblemHandler(hivePath, error);
}
