// ShellServiceRules: dialog filters, the saved path, environment strings, URL
// parts and the user's default printer file.
#include "ShellServiceRules.h"

#include <AtomicFile.h>
#include <FileRead.h>
#include <TextConv.h>

#include <QString>
#include <QUrl>

#include <cstdlib>
#include <sstream>

namespace {

// Applies the text rules of dialogs, environment strings, URLs and printers, mostly turning UTF-16
// input into a new value without touching the system. This splitter serves both levels of a dialog
// filter: "|" between texts and ";" between patterns. A pattern parsed that way can later go to
// savePathFor, which settles the extension of the chosen file. For printers, a name should pass
// isAcceptablePrinterName before writeDefaultPrinterFile, which puts it into a line-based file
// unchecked.
std::vector<std::u16string> splitNonEmpty(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

QString toQ(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

std::u16string fromQ(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

} // namespace

std::vector<DialogFilter> parseDialogFilters(std::u16string_view masked)
{
    const std::vector<std::u16string> texts = splitNonEmpty(masked, u'|');
    std::vector<DialogFilter> filters;
    // Testing i + 1 drops a last text without a partner and also holds for an empty list, where
    // size() - 1 would wrap around. Since empty texts are already gone, "A||*.a" still pairs A
    // with "*.a".
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        filters.push_back({texts[i], texts[i + 1]});
    return filters;
}

std::u16string dialogFilterText(const DialogFilter& filter)
{
    std::u16string patterns;
    for (const std::u16string& pattern : splitNonEmpty(filter.pattern, u';')) {
        if (!patterns.empty())
            patterns += u' ';
        patterns += pattern;
    }
    return filter.description + u" (" + patterns + u")";
}

std::string savePathFor(const std::string& chosen, std::optional<std::u16string> filterPattern, std::u16string_view defExt)
{
    const std::size_t slash = chosen.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.rfind('.');
    // The dot must lie beyond the first character of the name. In "/a.b/c" the dot at 2 is before
    // the name at 5, and in ".profile" it is the name's first character, so neither has an
    // extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    if (filterPattern) {
        const std::u16string& pattern = *filterPattern;
        // "*.txt" passes; "*.*", "*.tar.gz" and "*.txt;*.md" each contain a refused character
        // after position 2, and "*." is too short.
        const bool singleExtension = pattern.size() > 2 && pattern.compare(0, 2, u"*.") == 0 &&
                                     pattern.find_first_of(u"*?;. ", 2) == std::u16string::npos;
        if (!singleExtension)
            return chosen;
        const std::string stem = hasExtension ? chosen.substr(0, dot) : chosen;
        // Dropping just the "*" keeps the dot: "/h/report.doc" with "*.txt" becomes "/h/report"
        // plus ".txt". defExt plays no part once a filter is given.
        return stem + utf16ToUtf8(pattern.substr(1));
    }
    if (hasExtension || defExt.empty())
        return chosen;
    // The dot is added here, so defExt is expected without one.
    return chosen + "." + utf16ToUtf8(defExt);
}

std::u16string expandEnvironmentText(std::u16string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'%') {
            const std::size_t end = text.find(u'%', i + 1);
            // Two adjacent percent signs enclose no name, so the first is copied as it is and the
            // second is looked at afresh.
            if (end != std::u16string_view::npos && end > i + 1) {
                const std::string name = utf16ToUtf8(text.substr(i + 1, end - i - 1));
                if (const char* value = std::getenv(name.c_str())) {
                    // The value is appended without being scanned again, so a "%" inside it
                    // expands nothing. A variable set to empty text is known and simply vanishes.
                    out += utf8ToUtf16(value);
                    i = end + 1;
                    continue;
                }
                // an unknown name stays; its closing "%" may open the next one
                out.append(text.substr(i, end - i));
                // With x unset and HOME "/h", "5%x%HOME%" copies "%x", resumes at the "%" at 3 and
                // finds HOME, giving "5%x/h". Skipping past that "%" would lose HOME.
                i = end;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::optional<std::u16string> urlPartOf(std::u16string_view text, LONG part)
{
    const QUrl url(toQ(text), QUrl::StrictMode);
    // The scheme is required because QUrl also accepts relative references, so plain text such as
    // "page" would otherwise count as a URL.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    switch (part) {
    case 2: return fromQ(url.password(QUrl::FullyDecoded));
    // QUrl gives -1 when the text names no port; the answer is then empty, not the scheme's usual
    // port.
    case 3: return url.port() < 0 ? std::u16string() : utf8ToUtf16(std::to_string(url.port()));
    // Kept encoded so that an escaped "&" inside a value (%26) is not mistaken for a separator.
    case 4: return fromQ(url.query(QUrl::FullyEncoded));
    case 5: return fromQ(url.scheme());
    case 6: return fromQ(url.userName(QUrl::FullyDecoded));
    default: return fromQ(url.host(QUrl::FullyDecoded));
    }
}

bool isAcceptablePrinterName(std::u16string_view name)
{
    if (name.empty() || name.size() > 127)
        return false;
    // Blanks and line breaks matter most: writeDefaultPrinterFile ends a name at the first blank,
    // and a line break would start another entry. Letters beyond ASCII are accepted.
    for (char16_t c : name)
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == u'/' || c == u'#' || c == u'\\')
            return false;
    return true;
}

bool writeDefaultPrinterFile(const std::string& lpoptionsPath, const std::string& name)
{
    const std::string old = readFileBytes(lpoptionsPath).value_or(std::string()); // a missing file is an empty one
    std::istringstream lines(old);
    std::string line, others;
    std::string defaultLine = "Default " + name;
    auto destinationOf = [](const std::string& rest) { return rest.substr(0, rest.find(' ')); };
    while (std::getline(lines, line)) {
        std::string rest; // "name [options]" of a Default or Dest line
        if (line.rfind("Default ", 0) == 0)
            rest = line.substr(8);
        else if (line.rfind("Dest ", 0) == 0)
            rest = line.substr(5);
        // With "hall" chosen, "Default lab sides=two" and "Dest hall" become "Default hall" and
        // "Dest lab sides=two". The whole name is compared, so an instance such as "hall/draft"
        // keeps its own line.
        if (!rest.empty() && destinationOf(rest) == name) {
            defaultLine = "Default " + rest; // the new default keeps its options
            continue;
        }
        // the old default stays as a destination with its options
        others += (line.rfind("Default ", 0) == 0 ? "Dest " + rest : line) + "\n";
    }
    return writeFileAtomically(lpoptionsPath, defaultLine + "\n" + others, AtomicMode::UserFile);
}
