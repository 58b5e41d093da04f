// CMyCommandLine: the switches and the start folder of Korvane's command line.
#include "CMyCommandLine.h"

#include <CKVUtils.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

// "-name", "--name", or "/name" that names nothing on disk: the switch's name.
bool switchName(const std::string& argument, std::string& name)
{
    // The double dash is tried first, because "--noexplorer" also passes the single-dash test
    // below and would come out as "-noexplorer". A bare "--" is too short here and yields the name
    // "-" there.
    if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
        name = argument.substr(2);
        return true;
    }
    if (argument.size() > 1 && argument[0] == '-') {
        name = argument.substr(1);
        return true;
    }
    if (argument.size() > 1 && argument[0] == '/' && argument.find('/', 1) == std::string::npos) {
        struct stat info {};
        // lstat does not follow links, so a dangling link in the root still counts as something on
        // disk and is kept as a path.
        if (::lstat(argument.c_str(), &info) != 0) {
            name = argument.substr(1);
            return true;
        }
    }
    return false;
}

} // namespace

void CMyCommandLine::parse(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        std::string name;
        if (switchName(argument, name))
            ParseParam(name, true);
        else
            ParseParam(argument, false);
    }
}

void CMyCommandLine::ParseParam(const std::string& parameter, bool isSwitch)
{
    if (!isSwitch) {
        // An empty argument leaves the name empty, so the next argument that is no switch can
        // still fill it.
        if (m_fileName.empty())
            m_fileName = parameter;
        return;
    }
    if (parameter == "noexplorer")
        m_noExplorer = true;
    else if (parameter == "no_drives_autostart")
        m_noDrivesAutostart = true;
}

CString CMyCommandLine::startFolderFor(const std::string& name)
{
    std::string folder = name;
    // A lone quote is kept and goes on as a relative name.
    if (folder.size() > 1 && folder.back() == '"')
        folder.pop_back();
    if (folder.empty())
        return CString();
    if (folder.front() != '/') {
        // the view, the tree and the address bar all take paths from the root
        std::error_code error;
        const std::filesystem::path working = std::filesystem::current_path(error);
        if (error)
            return CString();
        // The ".." is taken out as text, without resolving links: "../music" from "/home/user"
        // gives "/home/music". A path that is already absolute skips this step and keeps its dots.
        folder = (working / folder).lexically_normal().native();
    }
    if (folder.back() != '/')
        folder += '/';
    const CString result(folder.c_str());
    return CKVUtils::isFolder(result) ? result : CString();
}
