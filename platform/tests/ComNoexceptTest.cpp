// The COM rule, checked in the sources: every COM method a class overrides
// (reached through a vtable, so no C++ caller can catch for it) is declared
// noexcept; bodies that may throw run inside KvComCall (not a catch block of
// their own, in the view and the controls). Covers the COM layer,
// the shell layer, the script engine, the framework services and helpers, the
// dialog runtime with its control base, the analysis view, the shell controls
// and the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text without comments and string literals, line breaks kept (so line numbers hold).
std::string s_code(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            for (std::size_t k = i; k < std::min(end, text.size()); ++k)
                if (text[k] == '\n')
                    out += '\n';
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (text[i] == '"' || (text[i] == '\'' && i > 0 && !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            const char quote = text[i];
            out += quote;
            for (++i; i < text.size() && text[i] != quote; ++i)
                if (text[i] == '\\')
                    ++i;
            out += quote;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

TEST(ComMethods, EveryOverrideIsNoexcept)
{
    const fs::path root(KV_SOURCE_DIR);
    const std::vector<fs::path> folders = {root / "platform/com",       root / "platform/script",
                                           root / "framework/loader",   root / "framework/vocabra",
                                           root / "framework/configwrap", root / "framework/helpers",
                                           root / "framework/tolmarek", root / "framework/wendiro",
                                           root / "framework/dialogs",  root / "shared",
                                           root / "platform/shell",     root / "view",
                                           root / "controls",           root / "app",
                                           root / "framework/controls-simple", root / "framework/controls"};
    // an HRESULT or ULONG member declared `override`, its specifiers between the ")" and "override"
    const std::regex member(R"(\b(HRESULT|ULONG)\s+(\w+)\s*\([^;{}]*?\)\s*((?:const|noexcept|\s)*)override\b)");
    std::size_t checked = 0;
    std::vector<std::string> offenders;
    for (const fs::path& folder : folders) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string path = entry.path().string();
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                (entry.path().extension() != ".h" && entry.path().extension() != ".cpp"))
                continue;
            std::ifstream in(entry.path());
            const std::string code = s_code(std::string(std::istreambuf_iterator<char>(in), {}));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), member); it != std::sregex_iterator(); ++it) {
                ++checked;
                if ((*it)[3].str().find("noexcept") == std::string::npos) {
                    const auto line = std::count(code.begin(), code.begin() + it->position(), '\n') + 1;
                    offenders.push_back(path.substr(root.string().size() + 1) + ":" + std::to_string(line) + " " +
                                        (*it)[2].str());
                }
            }
        }
    }
    EXPECT_GT(checked, 100u) << "the scan found the COM classes";
    for (const std::string& offender : offenders)
        ADD_FAILURE() << offender << ": a COM method override must be noexcept (wrap a body that may throw in KvComCall)";
}

// One idiom keeps exceptions in: a COM method of the view or the controls
// leaves the catching to KvComCall/KvComGet instead of writing its own
// "catch (...) { return E_UNEXPECTED; }".
TEST(ComMethods, ViewAndControlsCatchThroughKvComCall)
{
    const fs::path root(KV_SOURCE_DIR);
    const std::regex handWritten(R"(catch\s*\(\s*\.\.\.\s*\)\s*\{\s*(\\\s*)?return\s+E_UNEXPECTED\s*;)");
    std::size_t scanned = 0;
    std::vector<std::string> offenders;
    for (const fs::path& folder : {root / "view", root / "controls"}) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string path = entry.path().string();
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                (entry.path().extension() != ".h" && entry.path().extension() != ".cpp"))
                continue;
            ++scanned;
            std::ifstream in(entry.path());
            const std::string code = s_code(std::string(std::istreambuf_iterator<char>(in), {}));
            if (std::regex_search(code, handWritten))
                offenders.push_back(path.substr(root.string().size() + 1));
        }
    }
    EXPECT_GT(scanned, 50u) << "the scan found the sources";
    for (const std::string& offender : offenders)
        ADD_FAILURE() << offender << ": a COM method body that may throw runs in KvComCall (or KvComGet for a getter)";
}
