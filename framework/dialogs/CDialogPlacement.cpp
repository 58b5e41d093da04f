// CDialogPlacement: reading and updating the dialog placement file.
#include "CDialogPlacement.h"

#include <TextConv.h>
#include <shared/OmnivellDiagnostics.h>
#include <xml/XmlDocument.h>

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps one Dialog element per dialog key in an XML file. normalizeKey builds the key, read looks
// it up and write adds or updates it; both go through s_find, which compares keys exactly, so
// callers pass a key that is already normalised. write holds a PlacementLock over its whole load,
// change and save, while read takes no lock and relies on the file being replaced in one step.
constexpr const char* kEmptyFile = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Dialogs></Dialogs>";

// Holds an exclusive lock of "<file>.lock" for its life (no lock when it cannot be made).
class PlacementLock {
public:
    // The lock sits on a separate file because a save replaces the placement file, and a lock on
    // the replaced one would no longer keep others out. flock blocks until the holder is done; a
    // signal only restarts the wait.
    explicit PlacementLock(const std::string& file)
        : m_fd(::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~PlacementLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // the lock ends with the close
    }
    PlacementLock(const PlacementLock&) = delete;
    PlacementLock& operator=(const PlacementLock&) = delete;

private:
    int m_fd;
};

bool s_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A file with something in it (an empty one starts as the empty document).
bool s_hasContent(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Leading blanks, an optional sign, decimal digits to the first other character; none gives 0.
int s_number(const XmlNode& element, const char* name)
{
    // -1 matches the defaults of DialogPlacement, so a missing size makes usable() false. "12px"
    // gives 12 and "abc" gives 0.
    if (!element.hasAttribute(name))
        return -1;
    return int(std::strtol(element.getAttribute(name).GetString(), nullptr, 10));
}

// The first Dialog with an equal Path wins; an empty node means that there is none or that the
// root is not Dialogs.
XmlNode s_find(const XmlDocument& dom, const std::string& key)
{
    const XmlNode root = dom.documentElement();
    if (!root || root.nodeName() != "Dialogs")
        return XmlNode();
    for (const XmlNode& element : root.childElements("Dialog"))
        if (element.hasAttribute("Path") && std::string(element.getAttribute("Path").GetString()) == key)
            return element;
    return XmlNode();
}

} // namespace

namespace DialogPlacementFile {

// Path and title are joined without a separator: "Forms/Main.xml" and "Edit" give
// "forms\main.xmledit".
std::string normalizeKey(const std::string& path, const std::string& title)
{
    QString key = toQString(path + title);
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return fromQString(key.toLower());
}

// A file that is missing or cannot be parsed counts as no placement and is left as it is; only
// write moves a damaged one aside.
std::optional<DialogPlacement> read(const std::string& file, const std::string& key)
{
    if (file.empty())
        return std::nullopt;
    XmlDocument dom;
    if (!s_exists(file) || !dom.load(CString(file.c_str())))
        return std::nullopt;
    const XmlNode element = s_find(dom, key);
    if (!element)
        return std::nullopt;
    DialogPlacement placement;
    placement.maximized = element.hasAttribute("Maximized") && element.getAttribute("Maximized") == "1";
    placement.top = s_number(element, "Top");
    placement.left = s_number(element, "Left");
    placement.width = s_number(element, "Width");
    placement.height = s_number(element, "Height");
    return placement;
}

bool write(const std::string& file, const std::string& key, const DialogPlacement& placement)
{
    if (file.empty())
        return false;
    const PlacementLock lock(file);
    XmlDocument dom;
    // An empty file is not damage: it skips the load and gets the empty document below. If the
    // rename fails nothing is written, so the damaged contents survive.
    if (s_hasContent(file) && !dom.load(CString(file.c_str()))) {
        const std::string aside = file + ".damaged";
        if (std::rename(file.c_str(), aside.c_str()) != 0) {
            LogMessage("Paneron: the damaged placement file \"%s\" could not be moved aside", file.c_str());
            return false;
        }
        LogMessage("Paneron: the damaged placement file \"%s\" was moved to \"%s\"", file.c_str(), aside.c_str());
    }
    // Gives a new or empty file its Dialogs root.
    if (!dom.documentElement())
        dom.loadXML(kEmptyFile);
    XmlNode element = s_find(dom, key);
    XmlNode root = dom.documentElement();
    if (!element && root && root.nodeName() == "Dialogs") {
        element = root.appendChild(dom.createElement("Dialog"));
        element.setAttribute("Path", CString(key.c_str()));
    }
    if (element) {
        element.setAttribute("Top", CString(std::to_string(placement.top).c_str()));
        element.setAttribute("Left", CString(std::to_string(placement.left).c_str()));
        element.setAttribute("Width", CString(std::to_string(placement.width).c_str()));
        element.setAttribute("Height", CString(std::to_string(placement.height).c_str()));
        element.setAttribute("Maximized", placement.maximized ? "1" : "0");
    }
    const XmlStatus saved = dom.save(CString(file.c_str()));
    if (!saved)
        LogMessage("Paneron: the placement file \"%s\" could not be written: %s", file.c_str(),
                   saved.reason.GetString());
    return bool(saved);
}

} // namespace DialogPlacementFile
