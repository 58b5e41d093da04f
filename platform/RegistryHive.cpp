/*
 * Keeps each hive as a tree of keys in memory, cached from one XML file, and writes changes back
 * by replacing that file whole. Reading, writing and asking for the generation all take the hive's
 * mutex and pass through _refresh, which loads the file again when its path or its stat identity
 * differs from the cached one. A write also holds a file lock across refresh, change and save, so
 * processes do not lose each other's changes. The generation number grows whenever the tree is
 * replaced or may have been changed.
 */
#include "RegistryHive_p.h"

#include "AtomicFile.h"
#include "FileRead.h"
#include "FileTime.h"
#include "KnownFolders.h"
#include "PathRules.h"
#include "Registry.h"
#include "TextConv.h"
#include "Win32Error.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File layout:
//   <hive name="HKEY_CURRENT_USER">
//     <key name="Software">
//       <value name="Text" type="REG_SZ" data="..."/>
//       <value name="Bytes" type="REG_BINARY" data="(Base64)"/>
//       <value name="List" type="REG_MULTI_SZ"><string>a</string><string/></value>
//     </key>
//   </hive>
// Numbers are decimal and locale-free. Strings are read exactly as written.
constexpr const char* kRootElement = "hive";

// Pairs a Win32 type code with the word stored in the type attribute. Both directions of the
// conversion use the one table, so a type added here also needs a case in _valueFromXml and
// _valueToXml.
struct TypeName {
    DWORD type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_DWORD, "REG_DWORD"}, {REG_QWORD, "REG_QWORD"},         {REG_BINARY, "REG_BINARY"},
};

// Answers nullptr for a type outside the table, such as REG_NONE.
const char* _typeName(DWORD type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.name;
    return nullptr;
}

// The match is exact and case-sensitive: "reg_sz" is not REG_SZ. On failure `type` keeps its old
// content, and the file that holds the value counts as damaged.
bool _typeFromName(std::string_view name, DWORD& type)
{
    for (const TypeName& t : kTypeNames)
        if (name == t.name) {
            type = t.type;
            return true;
        }
    return false;
}

// The whole text must be one number in range. "12" passes; "12x", " 12", "+12" and an empty text
// fail, and so does 4294967296 for a 32-bit target.
template <typename T>
bool _parseNumber(std::string_view text, T& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

template <typename T>
std::string _numberText(T value)
{
    // The longest 64-bit number has 20 digits, so 32 bytes always suffice and the error code needs
    // no test. to_chars writes no NUL, hence the explicit end.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Win32 byte layout of a value <-> its XML form.
bool _valueFromXml(const XmlNode& element, CRegValue& value)
{
    // The name must be present but may be empty, which is how the default value of a key is
    // stored.
    if (!element.hasAttribute("name") || !_typeFromName(element.getAttribute("type").view(), value.type))
        return false;
    value.name = element.getAttribute("name").str();
    value.fold = registryFoldName(value.name);
    const std::string data = element.getAttribute("data").str();
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // The file leaves out the closing NUL, so it is put back here: "abc" becomes 4 bytes.
        value.data = data + '\0';
        return true;
    case REG_MULTI_SZ:
        value.data.clear();
        for (const XmlNode& s : element.childElements("string")) {
            value.data += s.text().str();
            value.data += '\0';
        }
        // Closes the list. The strings "a" and "" give a, NUL, NUL, NUL, and a list without
        // strings gives a single NUL.
        value.data += '\0';
        return true;
    case REG_DWORD: {
        std::uint32_t n = 0;
        if (!_parseNumber(data, n))
            return false;
        // The bytes go in as the host lays them out: 1 becomes 01 00 00 00 on a little-endian
        // machine.
        value.data.assign(reinterpret_cast<const char*>(&n), sizeof n);
        return true;
    }
    case REG_QWORD: {
        std::uint64_t n = 0;
        if (!_parseNumber(data, n))
            return false;
        value.data.assign(reinterpret_cast<const char*>(&n), sizeof n);
        return true;
    }
    case REG_BINARY: {
        // With this option a stray character makes decoding fail; by default Qt would skip it and
        // hand out other bytes than were stored.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(data.data(), qsizetype(data.size())),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        value.data.assign(decoded.decoded.constData(), std::size_t(decoded.decoded.size()));
        return true;
    }
    }
    return false;
}

bool _valueToXml(const XmlDocument& doc, XmlNode& element, const CRegValue& value)
{
    bool ok = element.setAttribute("name", CString(value.name)) && element.setAttribute("type", _typeName(value.type));
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // c_str() ends the view at the first NUL, so the terminator stays out of the XML and
        // _valueFromXml adds it again.
        ok = ok && element.setAttribute("data", CString(std::string_view(value.data.c_str())));
        break;
    case REG_MULTI_SZ: {
        // layout: each string NUL-terminated, then one more NUL
        std::string_view rest(value.data);
        // Takes off the list's own NUL, so that what remains is only terminated strings. For a,
        // NUL, NUL, NUL the loop then yields "a" and ""; for a single NUL it yields nothing.
        if (!rest.empty())
            rest.remove_suffix(1);
        while (!rest.empty()) {
            const auto nul = rest.find('\0');
            XmlNode s = doc.createElement("string");
            ok = ok && s.setText(CString(rest.substr(0, nul))) && element.appendChild(s);
            // A last string without a NUL is taken whole, and the view is emptied so that the loop
            // ends.
            rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
        }
        break;
    }
    case REG_DWORD: {
        std::uint32_t n = 0;
        // Copies no more than the number holds and no more than the data has; bytes that are not
        // supplied stay zero.
        std::copy_n(value.data.data(), std::min(value.data.size(), sizeof n), reinterpret_cast<char*>(&n));
        ok = ok && element.setAttribute("data", CString(_numberText(n)));
        break;
    }
    case REG_QWORD: {
        std::uint64_t n = 0;
        std::copy_n(value.data.data(), std::min(value.data.size(), sizeof n), reinterpret_cast<char*>(&n));
        ok = ok && element.setAttribute("data", CString(_numberText(n)));
        break;
    }
    case REG_BINARY: {
        const QByteArray base64 = QByteArray(value.data.data(), qsizetype(value.data.size())).toBase64();
        ok = ok && element.setAttribute("data", CString(std::string(base64.constData(), std::size_t(base64.size()))));
        break;
    }
    }
    return ok;
}

// Fills `key` from the element, descending into sub-keys. One unknown element, nameless key or
// unreadable value fails the whole tree, because skipping it would drop it from the file at the
// next save.
bool _keyFromXml(const XmlNode& element, CRegKey& key)
{
    for (const XmlNode& child : element.childElements()) {
        const CString tag = child.nodeName();
        if (tag == "key") {
            if (!child.hasAttribute("name"))
                return false;
            auto sub = std::make_unique<CRegKey>();
            sub->name = child.getAttribute("name").str();
            sub->fold = registryFoldName(sub->name);
            if (!_keyFromXml(child, *sub))
                return false;
            key.children.push_back(std::move(sub));
        } else if (tag == "value") {
            CRegValue value;
            if (!_valueFromXml(child, value))
                return false;
            key.values.push_back(std::move(value));
        } else {
            return false;
        }
    }
    return true;
}

// False when the DOM refused a node; the hive is then not written.
bool _keyToXml(const XmlDocument& doc, XmlNode& element, const CRegKey& key)
{
    for (const CRegValue& value : key.values) {
        XmlNode v = doc.createElement("value");
        if (!_valueToXml(doc, v, value) || !element.appendChild(v))
            return false;
    }
    for (const auto& child : key.children) {
        XmlNode k = doc.createElement("key");
        // Each key is filled with its whole subtree before it is attached to its parent, and the
        // first refusal stops the walk.
        if (!k.setAttribute("name", CString(child->name)) || !_keyToXml(doc, k, *child) || !element.appendChild(k))
            return false;
    }
    return true;
}

// Puts a timestamp into one integer so that identities compare exactly. Nanoseconds since 1970 fit
// in 64 bits until the year 2262.
std::int64_t _ns(const struct timespec& ts) { return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec; }

std::string _folderOf(const std::string& path)
{
    std::string folder = PathRules::containingFolder(path);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

// Makes the form in which names are compared: "Software" and "SOFTWARE" both give "software". The
// stored `fold` must come from this function and be renewed whenever `name` is set, or lookups
// miss the entry.
std::string registryFoldName(std::string_view name)
{
    return fromQString(toQString(name).toCaseFolded());
}

// The tree keeps ownership of the key. The pointer survives the adding of siblings, since each
// child is its own heap object, but not the removal of the key or a reload of the hive.
CRegKey* CRegKey::findChild(std::string_view childName) const
{
    const std::string fold = registryFoldName(childName);
    for (const auto& child : children)
        if (child->fold == fold)
            return child.get();
    return nullptr;
}

// An empty path answers this key itself. The first missing part ends the search with nullptr;
// nothing is created on the way.
CRegKey* CRegKey::findPath(const std::vector<std::string>& path) const
{
    const CRegKey* key = this;
    for (const std::string& part : path) {
        key = key->findChild(part);
        if (!key)
            return nullptr;
    }
    return const_cast<CRegKey*>(key);
}

// Points at an element held directly in `values`, so do not keep it across adding or removing
// values.
CRegValue* CRegKey::findValue(std::string_view valueName)
{
    const std::string fold = registryFoldName(valueName);
    for (CRegValue& value : values)
        if (value.fold == fold)
            return &value;
    return nullptr;
}

// The other overload only searches, so casting const away changes nothing.
const CRegValue* CRegKey::findValue(std::string_view valueName) const
{
    return const_cast<CRegKey*>(this)->findValue(valueName);
}

// Finds or creates one level, so names stay unique within a key whatever their case. With
// "Software" present, asking for "SOFTWARE" answers that key and its name keeps the first
// spelling.
CRegKey& CRegKey::addChild(std::string_view childName)
{
    if (CRegKey* existing = findChild(childName))
        return *existing;
    auto child = std::make_unique<CRegKey>();
    child->name = std::string(childName);
    child->fold = registryFoldName(childName);
    children.push_back(std::move(child));
    return *children.back();
}

// Everything below the child goes with it, since each key owns its children. Refusing to delete a
// key that has sub-keys is up to the caller.
bool CRegKey::removeChild(std::string_view childName)
{
    const std::string fold = registryFoldName(childName);
    const auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->fold == fold; });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

bool CRegKey::removeValue(std::string_view valueName)
{
    const std::string fold = registryFoldName(valueName);
    const auto it = std::find_if(values.begin(), values.end(), [&](const CRegValue& v) { return v.fold == fold; });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

// An existing value takes the new type along with the data, so a REG_SZ can become a REG_DWORD.
// The data is not checked against the type here.
void CRegKey::setValue(std::string_view valueName, DWORD type, std::string data)
{
    if (CRegValue* existing = findValue(valueName)) {
        existing->type = type; // the name keeps the case it was created with
        existing->data = std::move(data);
        return;
    }
    CRegValue value;
    value.name = std::string(valueName);
    value.fold = registryFoldName(valueName);
    value.type = type;
    value.data = std::move(data);
    values.push_back(std::move(value));
}

// Worked out anew on each call, so a changed environment takes effect at the next access. With
// KORVANE_REGISTRY_DIR=/tmp/reg the user hive is /tmp/reg/HKEY_CURRENT_USER.xml; a variable set to
// nothing counts as unset. Empty when the base folder is unknown.
std::string CRegistryHive::filePath() const
{
    const char* fileName = m_kind == Kind::CurrentUser ? "HKEY_CURRENT_USER.xml" : "HKEY_LOCAL_MACHINE.xml";
    if (const char* dir = std::getenv("KORVANE_REGISTRY_DIR"); dir && *dir)
        return std::string(dir) + "/" + fileName;
    const std::string base = m_kind == Kind::CurrentUser ? knownFolderPath(KnownFolder::RoamingAppData)
                                                         : knownFolderPath(KnownFolder::Program);
    if (base.empty())
        return {};
    return base + (m_kind == Kind::CurrentUser ? "/Velmora/Registry/" : "/Registry/") + fileName;
}

// Brings m_root up to date with the file; the caller holds m_mutex. A reload replaces the tree, so
// pointers into the old one must not be kept across this call.
DWORD CRegistryHive::_refresh(const std::string& path)
{
    if (path != m_cachedPath) {
        m_cachedPath = path;
        m_valid = false;
    }
    struct stat st {};
    Identity now;
    if (::stat(path.c_str(), &st) == 0) {
        now.exists = true;
        now.dev = st.st_dev;
        now.ino = st.st_ino;
        now.size = st.st_size;
        now.mtimeNs = _ns(st.st_mtim);
        now.ctimeNs = _ns(st.st_ctim);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        // A file that cannot be examined must not pass for a missing one: it would read as an
        // empty hive, and the next write would replace its content.
        return win32ErrorFromErrno(errno, path.c_str());
    }
    // A file renamed into place normally shows another inode, and ctime reveals an edit in place
    // even when mtime was set back.
    if (m_valid && now == m_identity)
        return ERROR_SUCCESS;
    // No file means an empty hive, not an error; the first write that changes something creates
    // it.
    if (!now.exists) {
        ++m_generation;
        m_root = std::make_unique<CRegKey>();
        m_corrupt = false;
        m_identity = now;
        m_valid = true;
        return ERROR_SUCCESS;
    }
    return _load(path);
}

DWORD CRegistryHive::_load(const std::string& path)
{
    struct stat st {};
    std::optional<std::string> read = readFileBytes(path, kNoFileSizeCap, &st);
    if (!read)
        return win32ErrorFromErrno(errno, path.c_str());
    std::string bytes = std::move(*read);
    // identity of what was actually read: the name may point to a newer file already
    m_identity = Identity{true, st.st_dev, st.st_ino, st.st_size, _ns(st.st_mtim), _ns(st.st_ctim)};
    // Set before parsing, so a damaged file is remembered too and not parsed again until its
    // identity changes.
    m_valid = true;
    ++m_generation;

    auto root = std::make_unique<CRegKey>();
    if (bytes.empty()) {
        // an empty file holds nothing to lose: read and written as an empty hive
        m_corrupt = false;
        m_root = std::move(root);
        return ERROR_SUCCESS;
    }
    XmlDocument doc;
    doc.setPreserveWhiteSpace(true); // strings are kept exactly, spaces and all
    bool ok = bool(doc.loadXML(CString(std::move(bytes))));
    if (ok) {
        const XmlNode element = doc.documentElement();
        ok = element && element.nodeName() == kRootElement && _keyFromXml(element, *root);
    }
    // A damaged file still answers success and reads as an empty tree; m_corrupt is what makes
    // _write refuse to replace it.
    m_corrupt = !ok;
    m_root = ok ? std::move(root) : std::make_unique<CRegKey>();
    return ERROR_SUCCESS;
}

// Writes the whole tree, not just the change. The caller holds both the mutex and the file lock.
// Text that XML cannot carry gets its own code, because _write treats it as the caller's error.
DWORD CRegistryHive::_save(const std::string& path)
{
    XmlDocument doc;
    XmlNode element = doc.createElement(kRootElement);
    if (!element.setAttribute("name", m_kind == Kind::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE")
        || !_keyToXml(doc, element, *m_root) || !doc.setDocumentElement(element))
        return ERROR_CANTWRITE;
    CString bytes;
    const XmlStatus status = doc.saveToString(bytes);
    if (!status)
        return status.code == kXmlErrorBadText ? ERROR_NO_UNICODE_TRANSLATION : ERROR_CANTWRITE;
    // the machine hive is read by every user of an installation
    const AtomicMode mode = m_kind == Kind::CurrentUser ? AtomicMode::DataFile : AtomicMode::UserFile;
    if (!writeFileAtomically(path, bytes.view(), mode))
        return GetLastError();
    // Takes over the identity of the file just written, so the next _refresh does not read back
    // what is already in memory. If stat fails, the cache is dropped instead.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        m_identity = Identity{true, st.st_dev, st.st_ino, st.st_size, _ns(st.st_mtim), _ns(st.st_ctim)};
    else
        m_valid = false;
    return ERROR_SUCCESS;
}

// The reader runs under the mutex and sees the live tree, so it must copy out what it needs and
// keep no reference to a key or value.
DWORD CRegistryHive::read(const std::function<void(const CRegKey& root)>& reader)
{
    const std::lock_guard lock(m_mutex);
    const std::string path = filePath();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    if (const DWORD error = _refresh(path))
        return error;
    reader(*m_root);
    return ERROR_SUCCESS;
}

DWORD CRegistryHive::write(const std::function<DWORD(CRegKey& root, bool& changed)>& change)
{
    bool isHiveFault = false;
    bool isSaved = false;
    std::string path;
    DWORD error = ERROR_SUCCESS;
    {
        const std::lock_guard lock(m_mutex);
        path = filePath();
        error = _write(path, change, isHiveFault, isSaved);
        // once while the hive stays unwritable (every later write fails the
        // same way); a write that goes through, or another file, starts anew
        if (path != m_reportedPath || isSaved)
            m_isFaultReported = false;
        m_reportedPath = path;
        // The exchange runs only for a hive fault. The first failure finds false, sets true and is
        // reported; the second finds true and stays silent.
        isHiveFault = isHiveFault && !std::exchange(m_isFaultReported, true);
    }
    // told without the hive's lock: the handler may show a box whose event
    // loop writes settings again
    if (isHiveFault)
        registryReportUnwritable(path, error);
    return error;
}

// `change` edits the tree and sets `changed` to have it saved; if it leaves that false, the file
// is not touched. An unknown path returns before isHiveFault is set and so is never reported.
DWORD CRegistryHive::_write(const std::string& path, const std::function<DWORD(CRegKey& root, bool& changed)>& change,
                            bool& isHiveFault, bool& isSaved)
{
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    isHiveFault = true; // until the change itself runs: whatever fails is the hive's
    const bool isUser = m_kind == Kind::CurrentUser;
    // Comes before the lock, since the lock file lies in the same folder.
    if (!makeDataFolder(_folderOf(path), isUser ? 0700 : 0755))
        return GetLastError();

    // The lock file stays; only its flock matters, and a reader needs none
    // because every new hive file arrives whole by rename.
    const std::string lockPath = path + ".lock";
    // Held until the function returns. Without it two processes could load the same file, and the
    // later rename would discard the earlier one's change. flock needs no write access, so
    // read-only opening is enough.
    const CUniqueFd lockFile(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, isUser ? 0600 : 0644));
    if (!lockFile)
        return win32ErrorFromErrno(errno, lockPath.c_str());
    // A signal can interrupt the wait, which then simply starts again.
    while (::flock(lockFile.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return win32ErrorFromErrno(errno, lockPath.c_str());

    // Must come after the lock is gained: another process may have replaced the file during the
    // wait.
    if (const DWORD error = _refresh(path))
        return error;
    if (m_corrupt)
        return ERROR_BADDB; // not a hive we wrote: never overwrite it
    bool changed = false;
    ++m_generation; // the change may touch the tree whatever it answers
    DWORD error = change(*m_root, changed);
    isHiveFault = false; // its own answer (a missing key, bad data) is the caller's
    if (error == ERROR_SUCCESS && changed) {
        error = _save(path);
        isSaved = error == ERROR_SUCCESS;
        // Text that XML cannot carry is the fault of the data passed in, not of the hive, so the
        // problem handler is not told.
        isHiveFault = !isSaved && error != ERROR_NO_UNICODE_TRANSLATION;
    }
    if (error != ERROR_SUCCESS)
        m_valid = false; // drop a half-made change: the next call reads the file again
    return error;
}

// Refreshes first, so changes made by other processes count as well. An equal number means the
// same tree; a higher one need not mean different content. `out` is left alone on an error.
DWORD CRegistryHive::generation(std::uint64_t& out)
{
    const std::lock_guard lock(m_mutex);
    const std::string path = filePath();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    if (const DWORD error = _refresh(path))
        return error;
    out = m_generation;
    return ERROR_SUCCESS;
}

// Only examines the file system and creates nothing, so the answer can be out of date by the time
// of a write.
bool CRegistryHive::isWritable() const
{
    const std::string path = filePath();
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0))
        return false;
    // the replacement is renamed in, so the folder must be writable; a
    // missing folder is made in the nearest one that exists
    std::string folder = _folderOf(path);
    while (::stat(folder.c_str(), &st) != 0) {
        // Neither of these has a parent to go on to, so the loop would not end without this test.
        if (folder == "/" || folder == ".")
            return false;
        folder = _folderOf(folder);
    }
    // Creating an entry in a folder takes both write and search permission.
    return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Asks the file system each time, not the cache. 0 stands for no file or an unknown path.
std::uint64_t CRegistryHive::fileTimeTicks()
{
    struct stat st {};
    const std::string path = filePath();
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    return fileTimeToU64(fileTimeFromTimespec(st.st_mtim));
}

// Built on the first call, which C++ makes thread-safe.
CRegistryHive& currentUserHive()
{
    static CRegistryHive s_hive(CRegistryHive::Kind::CurrentUser); // the process's one cache of the file
    return s_hive;
}

// A separate object with its own tree and cached identity, so the two hives load and reload
// independently.
CRegistryHive& localMachineHive()
{
    static CRegistryHive s_hive(CRegistryHive::Kind::LocalMachine);
    return s_hive;
}
