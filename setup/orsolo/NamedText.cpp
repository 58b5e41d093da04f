// NamedText: one left-to-right pass over the text.
#include "NamedText.h"

// Copies the text once from left to right, replacing each "{name}" that has a value; the first
// matching key wins.
QString fillNamedText(const QString& text, const NamedValues& values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'{') {
            const qsizetype end = text.indexOf(u'}', i + 1);
            if (end > i) {
                const QString name = text.mid(i + 1, end - i - 1);
                bool isFilled = false;
                for (const auto& [key, value] : values) {
                    if (key == name) {
                        out += value;
                        isFilled = true;
                        break;
                    }
                }
                if (isFilled) {
                    i = end + 1;
                    continue;
                }
            }
        }
        // Just the brace is copied when nothing matched, so in "{a{app}" the inner "{app}" is
        // still found and filled.
        out += text[i];
        ++i;
    }
    return out;
}
