// CommandLine: the Windows command-line splitting rules.
#include "CommandLine.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the arguments of text from position i on.
void splitFrom(std::string_view text, std::size_t i, std::vector<std::string>& args)
{
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            return;
        std::string arg;
        bool isQuoted = false;
        while (i < text.size() && (isQuoted || !isBlank(text[i]))) {
            const char c = text[i];
            if (c == '\\') {
                std::size_t count = 0;
                while (i < text.size() && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < text.size() && text[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"'; // an escaped quote
                        ++i;
                    }
                    // an even run leaves the quote to toggle quoting below
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (isQuoted && i + 1 < text.size() && text[i + 1] == '"') {
                    arg += '"'; // "" inside quotes
                    i += 2;
                    continue;
                }
                isQuoted = !isQuoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
}

} // namespace

std::vector<std::string> KvSplitWindowsArguments(std::string_view text)
{
    std::vector<std::string> args;
    splitFrom(text, 0, args);
    return args;
}

std::vector<std::string> KvSplitWindowsCommandLine(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i >= text.size())
        return args;
    std::string program;
    if (text[i] == '"') {
        const std::size_t end = text.find('"', i + 1);
        program.assign(text.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
        while (i < text.size() && !isBlank(text[i]))
            program += text[i++];
    }
    args.push_back(std::move(program));
    splitFrom(text, i, args);
    return args;
}
