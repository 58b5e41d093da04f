// TextLines: one pass over the bytes.
#include "TextLines.h"

// Walks the bytes once from one line feed to the next, so "a\r\n\nb" gives "a", an empty line and
// "b".
std::vector<std::string_view> splitTextLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // Just one carriage return goes: "a\r\r\n" leaves "a\r".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}
