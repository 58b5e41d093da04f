// CInstallerVariables: the installer engine's variable map ("<DlgTitle>",
// "<LANGUAGE>", ...) that the plug-in reads and writes through the host's
// table, and the flags it sets. Loaded from a variables file of the
// installer: UTF-8 lines "name=value", "#" starting a comment line; in a
// value "\n" is a line break and "\\" a backslash. A file that is not
// valid UTF-8, has a line without "=" or an empty name, or is larger than
// 1 MiB is refused with its line number. Texts handed out stay valid for the
// map's life, even after the variable changes. User-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CInstallerVariables {
public:
    struct ParseError {
        int line = 0; // 1-based; 0 for the file as a whole
        std::string reason;
    };

    // The standard variables of this host (title, product name, texts, folders).
    static CInstallerVariables defaults(const std::string& programFolder);
    // Parses a variables file's bytes over the map; false with the error when refused (the map is unchanged).
    bool merge(std::string_view bytes, ParseError* error = nullptr);
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    // The value as the plug-in gets it: owned by the map, "" for a variable it does not hold.
    const char* get(const std::string& name);
    std::optional<std::string> value(const std::string& name) const;
    void set(const std::string& name, std::string value);
    void setFlag(const std::string& name, std::int32_t value) { m_flags[name] = value; }
    std::optional<std::int32_t> flag(const std::string& name) const;

private:
    std::map<std::string, std::string> m_values;
    std::map<std::string, std::int32_t> m_flags;
    std::map<std::string, std::deque<std::string>> m_handedOut; // every text handed out, kept for the map's life
};
