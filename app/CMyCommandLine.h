// CMyCommandLine: Korvane's command line: an optional start folder and the
// switches "noexplorer" and "no_drives_autostart" (case-sensitive).
//
// Choices made for this system: a switch is written after "-" (or "--"); an
// argument after "/" is a switch only when it holds no further "/" and names
// nothing on disk, so "/usr/share" stays a folder while "/noexplorer" is the
// switch. The first argument that is not a switch names the start folder;
// unknown switches are ignored.
#pragma once

#include <CString.h>

#include <string>
#include <vector>

class CMyCommandLine {
public:
    // Reads every argument after the program name.
    void parse(const std::vector<std::string>& arguments);
    // One argument, as the class library hands them over.
    void ParseParam(const std::string& parameter, bool isSwitch);

    bool isNoExplorer() const { return m_noExplorer; }
    bool isNoDrivesAutostart() const { return m_noDrivesAutostart; }
    // The file or folder named on the command line, as written.
    const std::string& fileName() const { return m_fileName; }

    // The start folder for a named path: a trailing double quote dropped (a
    // quoted path ending in a separator), a relative path made absolute against
    // the working folder (its "." and ".." taken out), a "/" appended, and
    // empty unless it names an existing folder.
    static CString startFolderFor(const std::string& name);

private:
    bool m_noExplorer = false;
    bool m_noDrivesAutostart = false;
    std::string m_fileName;
};
