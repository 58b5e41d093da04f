// AddressText: trimming, quotes, "~" and variables of a typed location.
#include "AddressText.h"

#include <QByteArray>

#include <cstdlib>

// Turns a typed location into the text to carry out. normalizeAddressText() trims and unquotes it,
// settles a leading "~", expands the variables in the rest, and last puts the current folder
// before a relative result. That order matters: expansion comes before the test for a leading "/",
// so a variable holding an absolute path counts as absolute. HOME and all other variables are read
// through the lookup passed in; the one made here asks the process environment at each call.
KvEnvironmentLookup kvProcessEnvironment()
{
    return [](const QString& name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        const char* value = std::getenv(key.constData());
        if (!value)
            return std::nullopt;
        return QString::fromLocal8Bit(value);
    };
}

namespace {

bool isNameChar(QChar c, bool isFirst)
{
    if (c == u'_' || (c.unicode() < 128 && c.isLetter()))
        return true;
    return !isFirst && c.unicode() < 128 && c.isDigit();
}

// One pass from left to right. A value goes straight into the result and is not scanned again, so
// a "$" inside it stays.
QString expandVariables(const QString& text, const KvEnvironmentLookup& environment)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'$' || i + 1 >= text.size()) {
            result.append(c);
            ++i;
            continue;
        }
        qsizetype nameStart = i + 1;
        qsizetype nameEnd = nameStart;
        bool isBraced = text[nameStart] == u'{';
        if (isBraced) {
            ++nameStart;
            nameEnd = text.indexOf(u'}', nameStart);
            // Without a closing brace only the "$" is copied and scanning goes on, so "${A$B"
            // still has $B expanded.
            if (nameEnd < 0) {
                result.append(c);
                ++i;
                continue;
            }
        } else {
            while (nameEnd < text.size() && isNameChar(text[nameEnd], nameEnd == nameStart))
                ++nameEnd;
        }
        const QString name = text.mid(nameStart, nameEnd - nameStart);
        // For "${AB}c" at 0 the name spans 2 to 4 and after is 5, past the brace.
        const qsizetype after = isBraced ? nameEnd + 1 : nameEnd;
        const std::optional<QString> value = name.isEmpty() ? std::nullopt : environment(name);
        if (value)
            result.append(*value);
        else
            result.append(text.mid(i, after - i));
        i = after;
    }
    return result;
}

} // namespace

std::optional<QString> normalizeAddressText(const QString& typed, const KvEnvironmentLookup& environment,
                                            const QString& currentFolder)
{
    QString text = typed.trimmed();
    // A single quote mark both begins and ends the text; the size test keeps it.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
        qsizetype first = 0;
        qsizetype last = text.size();
        while (first < last && text[first] == u'"')
            ++first;
        while (last > first && text[last - 1] == u'"')
            --last;
        text = text.mid(first, last - first).trimmed();
    }
    if (text.isEmpty())
        return std::nullopt;
    // the home folder's own text is taken as it stands, never expanded again
    QString home;
    if (text == u"~" || text.startsWith(u"~/")) {
        if (const std::optional<QString> value = environment(QStringLiteral("HOME"))) {
            home = *value;
            text = text.mid(1);
        }
    }
    text = home + expandVariables(text, environment);
    if (!text.startsWith(u'/') && !currentFolder.isEmpty())
        text = currentFolder.endsWith(u'/') ? currentFolder + text : currentFolder + u'/' + text;
    return text;
}
