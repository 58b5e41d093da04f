// CInstallerVariables: the file format and the texts handed out.
#include "CInstallerVariables.h"

#include <TextConv.h>
#include <common/TextLines.h>

#include <sys/utsname.h>

namespace {

// Keeps the installer's variables and reads them from a text file. merge checks the bytes, splits
// them into lines, decodes each value here and collects the results apart before storing them
// through set. Reads by the plug-in go through get, which returns pointers into a separate store
// of texts, while value and flag return copies.
std::string unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both characters of a pair are consumed together, so two backslashes followed by "n" give
        // one backslash and an "n", not a line break. A backslash before another character, or at
        // the end, stays as it is.
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            out += value[i + 1] == 'n' ? '\n' : '\\';
            ++i;
            continue;
        }
        out += value[i];
    }
    return out;
}

// "x64" on 64-bit x86, else the machine name (the bitness test reports 32 for anything but "x64").
std::string platformName()
{
    utsname info{};
    if (::uname(&info) == 0 && std::string_view(info.machine) == "x86_64")
        return "x64";
    return ::uname(&info) == 0 ? std::string(info.machine) : std::string();
}

} // namespace

CInstallerVariables CInstallerVariables::defaults(const std::string& programFolder)
{
    CInstallerVariables variables;
    variables.set("<DlgTitle>", "Korvane Setup");
    variables.set("<DlgAppName>", "Korvane");
    variables.set("<installation_problem>", "Installation problem");
    variables.set("<installation_problem_text>",
                  "{app} cannot be installed in\n{folder}\nbecause files there wait to be renamed or deleted at the "
                  "next start.\n\nStart the computer again first, or choose another folder.");
    variables.set("<DlgPlatform>", platformName());
    variables.set("<ResourceDir>", programFolder + "/Setup");
    variables.set("<SystemDir>", programFolder);
    variables.set("<InstallDir>", "/opt/korvane");
    return variables;
}

bool CInstallerVariables::merge(std::string_view bytes, ParseError* error)
{
    auto refuse = [error](int line, const char* reason) {
        if (error)
            *error = ParseError{line, reason};
        return false;
    };
    if (bytes.size() > kMaxFileBytes)
        return refuse(0, "the file is too large");
    if (!isValidUtf8(bytes))
        return refuse(0, "the file is not UTF-8 text");
    // Filled first and copied over at the end, so a refusal on a late line leaves the variables as
    // they were.
    std::map<std::string, std::string> read;
    int lineNumber = 0;
    for (const std::string_view line : splitTextLines(bytes)) {
        // Counted before the skip, so blank and comment lines are included and the number matches
        // a text editor's.
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return refuse(lineNumber, "a line without \"=\"");
        if (equals == 0)
            return refuse(lineNumber, "a variable without a name");
        // Values are handed out as C strings, which a NUL would cut short.
        if (line.find('\0') != std::string_view::npos)
            return refuse(lineNumber, "a NUL character");
        // The first "=" divides the line, so "a=b=c" sets a to "b=c". When a name comes twice in
        // the file, the later line wins.
        read[std::string(line.substr(0, equals))] = unescape(line.substr(equals + 1));
    }
    for (auto& [name, value] : read)
        set(name, std::move(value));
    return true;
}

// A new text is kept only when the value differs from the last one handed out, so repeated reads
// of an unchanged variable return the same pointer. The deque matters: adding at its end leaves
// the earlier strings in place, where a vector could move them and break pointers already given
// out.
const char* CInstallerVariables::get(const std::string& name)
{
    const auto found = m_values.find(name);
    // The conditional yields a temporary string in both cases, and the reference keeps it alive to
    // the end of the method.
    const std::string& current = found == m_values.end() ? std::string() : found->second;
    std::deque<std::string>& handed = m_handedOut[name];
    if (handed.empty() || handed.back() != current)
        handed.push_back(current);
    return handed.back().c_str();
}

std::optional<std::string> CInstallerVariables::value(const std::string& name) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

void CInstallerVariables::set(const std::string& name, std::string value) { m_values[name] = std::move(value); }

// A flag that was never set gives nullopt, which keeps it apart from one set to 0.
std::optional<std::int32_t> CInstallerVariables::flag(const std::string& name) const
{
    const auto found = m_flags.find(name);
    if (found == m_flags.end())
        return std::nullopt;
    return found->second;
}
