// The pre-pass is a small scanner rather than a regular expression: it must
// know whether it stands in code, a string, a comment or a regular expression.
#include "ScriptPrepass.h"

namespace {

bool s_isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$' || c >= 0x80;
}
bool s_isIdentPart(char16_t c) { return s_isIdentStart(c) || (c >= u'0' && c <= u'9'); }
bool s_isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xA0; }

// After one of these, a "/" starts a regular expression rather than a division.
bool s_regexMayFollow(char16_t c)
{
    // Zero is what m_lastSignificant holds before any code, so a script may open with a regular
    // expression. In `x = /a/` the last character is `=` and a literal starts; in `a / b` or `f(x)
    // / 2` it is a letter or `)`, neither of them listed, so the slash is copied as a division.
    return c == 0 || std::u16string_view(u"(,=:[!&|?{};+-*%<>~^").find(c) != std::u16string_view::npos;
}

// One-use scanner: run() moves the result out at the end, and m_src is just a view, so the source
// text must outlive the call.
class CPrepass {
public:
    explicit CPrepass(std::u16string_view source) : m_src(source) {}

    ScriptPrepassResult run()
    {
        m_out.text.reserve(m_src.size());
        bool atLineStart = true;
        while (m_pos < m_src.size()) {
            // A blanked line leaves m_pos on its newline or at the end of the text. atLineStart is
            // still true there, but the second test fails on the newline and the loop goes on to
            // copy it.
            if (atLineStart && _blankDirectiveLine())
                continue; // the line's newline is handled below as ordinary text
            atLineStart = false;
            const char16_t c = m_src[m_pos];
            if (c == u'\n') {
                _copy(1);
                atLineStart = true;
                continue;
            }
            if (c == u'/' && _peek(1) == u'/') {
                _copyUntilNewline();
                continue;
            }
            if (c == u'/' && _peek(1) == u'*') {
                _copyBlockComment();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                _copyString(c);
                m_lastSignificant = u'a'; // a string ends an operand
                continue;
            }
            if (c == u'/' && s_regexMayFollow(m_lastSignificant)) {
                _copyRegex();
                m_lastSignificant = u'a';
                continue;
            }
            if (s_isIdentStart(c)) {
                _identifier();
                continue;
            }
            if (!s_isSpace(c))
                m_lastSignificant = c;
            _copy(1);
        }
        return std::move(m_out);
    }

private:
    char16_t _peek(std::size_t ahead) const
    {
        return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : char16_t(0);
    }
    void _copy(std::size_t count)
    {
        // Stops at the end of the text, so callers may ask for too much: after an unterminated
        // block comment the closing _copy(2) adds nothing. Newlines are counted here, which keeps
        // m_line right for the text that passes through.
        for (std::size_t i = 0; i < count && m_pos < m_src.size(); ++i) {
            if (m_src[m_pos] == u'\n')
                ++m_line;
            m_out.text.push_back(m_src[m_pos++]);
        }
    }
    void _copyUntilNewline()
    {
        while (m_pos < m_src.size() && m_src[m_pos] != u'\n')
            _copy(1);
    }
    void _copyBlockComment()
    {
        _copy(2);
        while (m_pos < m_src.size() && !(m_src[m_pos] == u'*' && _peek(1) == u'/'))
            _copy(1);
        _copy(2);
    }
    // A string ends at its quote or, unterminated, at the line's end (the compiler reports it).
    void _copyString(char16_t quote)
    {
        _copy(1);
        while (m_pos < m_src.size() && m_src[m_pos] != quote && m_src[m_pos] != u'\n') {
            if (m_src[m_pos] == u'\\' && _peek(1) != u'\n')
                _copy(1);
            _copy(1);
        }
        if (m_pos < m_src.size() && m_src[m_pos] == quote)
            _copy(1);
    }
    void _copyRegex()
    {
        _copy(1);
        // Inside a character class a slash does not end the literal: `/[/]/` is copied whole, up
        // to its third slash.
        bool inClass = false;
        while (m_pos < m_src.size() && m_src[m_pos] != u'\n') {
            const char16_t c = m_src[m_pos];
            if (c == u'\\') {
                _copy(2);
                continue;
            }
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass) {
                _copy(1);
                break;
            }
            _copy(1);
        }
    }

    // "@cc_on" and "@set ..." lines of conditional compilation mean nothing
    // to Duktape: the line's text goes, its newline stays.
    bool _blankDirectiveLine()
    {
        std::size_t p = m_pos;
        while (p < m_src.size() && (m_src[p] == u' ' || m_src[p] == u'\t'))
            ++p;
        const std::u16string_view rest = m_src.substr(p);
        // The word must end there too: `@set x=1` matches, `@settings` does not, because the `t`
        // after `@set` continues the identifier.
        auto directive = [&](std::u16string_view word) {
            return rest.substr(0, word.size()) == word &&
                   (rest.size() == word.size() || !s_isIdentPart(rest[word.size()]));
        };
        if (!directive(u"@cc_on") && !directive(u"@set"))
            return false;
        while (m_pos < m_src.size() && m_src[m_pos] != u'\n')
            ++m_pos;
        return true;
    }

    std::size_t _identEnd(std::size_t p) const
    {
        while (p < m_src.size() && s_isIdentPart(m_src[p]))
            ++p;
        return p;
    }
    std::size_t _skipSpace(std::size_t p) const
    {
        while (p < m_src.size() && s_isSpace(m_src[p]))
            ++p;
        return p;
    }

    void _identifier()
    {
        const std::size_t end = _identEnd(m_pos);
        const std::u16string_view word = m_src.substr(m_pos, end - m_pos);
        // A regular expression may follow these two words although they end in a letter, so they
        // leave `(` behind, which s_regexMayFollow accepts. Other words count as an operand.
        m_lastSignificant = (word == u"return" || word == u"typeof") ? u'(' : u'a';
        if (word == u"function" && _handler(end))
            return;
        _copy(end - m_pos);
    }

    // At "function": is this `function item::event(`? Then write the renamed
    // declaration, keep the newlines of the replaced span, and record it.
    bool _handler(std::size_t afterKeyword)
    {
        // The checks work on local positions and leave the scanner's state untouched, so on false
        // _identifier can still copy the plain keyword. No space after `function` means there is
        // no item name to read.
        const std::size_t itemStart = _skipSpace(afterKeyword);
        if (itemStart == afterKeyword || itemStart >= m_src.size() || !s_isIdentStart(m_src[itemStart]))
            return false;
        const std::size_t itemEnd = _identEnd(itemStart);
        const std::size_t colons = _skipSpace(itemEnd);
        if (colons + 1 >= m_src.size() || m_src[colons] != u':' || m_src[colons + 1] != u':')
            return false;
        const std::size_t eventStart = _skipSpace(colons + 2);
        if (eventStart >= m_src.size() || !s_isIdentStart(m_src[eventStart]))
            return false;
        const std::size_t eventEnd = _identEnd(eventStart);
        if (_skipSpace(eventEnd) >= m_src.size() || m_src[_skipSpace(eventEnd)] != u'(')
            return false;

        ScriptEventHandler handler;
        handler.item.assign(m_src.substr(itemStart, itemEnd - itemStart));
        handler.event.assign(m_src.substr(eventStart, eventEnd - eventStart));
        handler.function = handler.item + u"$$" + handler.event;
        // Taken before anything is copied, so it is the line of the `function` keyword even when
        // the name stands on a later line.
        handler.line = m_line;

        _copy(itemStart - m_pos); // "function" and the space after it
        std::u16string replacement = handler.function;
        std::size_t newlines = 0;
        for (std::size_t p = itemStart; p < eventEnd; ++p)
            if (m_src[p] == u'\n')
                ++newlines;
        // The span holds item, two colons, event and white space, and the new name is item, `$$`
        // and event, so the subtraction cannot go below zero. `doc :: load` has 11 characters and
        // `doc$$load` 9, with no newline: two spaces are added and the `(` keeps its column.
        replacement.append(eventEnd - itemStart - replacement.size() - newlines, u' ');
        replacement.append(newlines, u'\n');
        m_out.text += replacement;
        // This span did not pass through _copy, so its newlines are counted by hand; later
        // handlers would otherwise record too small a line.
        m_line += newlines;
        m_pos = eventEnd;
        m_out.handlers.push_back(std::move(handler));
        m_lastSignificant = u'a';
        return true;
    }

    std::u16string_view m_src;
    std::size_t m_pos = 0;
    std::size_t m_line = 0;
    char16_t m_lastSignificant = 0; // last non-space code character, for telling "/" apart
    ScriptPrepassResult m_out;
};

} // namespace

ScriptPrepassResult prepareJScriptText(std::u16string_view source) { return CPrepass(source).run(); }
