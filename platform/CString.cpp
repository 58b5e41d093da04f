/*
 * Edits and searches a std::string by bytes, with int indexes and counts that are checked or
 * clamped before they become std::size_t. Null text counts as absent or empty. Left, Right and Mid
 * build new strings; the other editing methods change m_text in place and return either the
 * object, for chaining, or a count or length. Format and AppendFormat both go through FormatV,
 * which measures first and prints second. GetBuffer hands out the string's own storage, so a
 * caller that writes a shorter text there has to call ReleaseBuffer before the length is right
 * again.
 */
#include "CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Independent of the locale. Bytes of 0x80 and above never match, so trimming blanks cannot cut
// into a UTF-8 character.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Brings an index into 0..size, because substr and insert throw beyond size. With size 5, -2 gives
// 0 and 9 gives 5.
int clampIndex(int index, std::size_t size)
{
    if (index < 0)
        return 0;
    return std::min<std::size_t>(std::size_t(index), size);
}

} // namespace

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, std::size_t(clampIndex(count, m_text.size()))));
}

CString CString::Right(int count) const
{
    const std::size_t n = std::size_t(clampIndex(count, m_text.size()));
    // The clamp keeps this subtraction from wrapping below zero: Right(2) of "abcde" starts at 3,
    // and Right(9) starts at 0.
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const
{
    return CString(m_text.substr(std::size_t(clampIndex(first, m_text.size()))));
}

CString CString::Mid(int first, int count) const
{
    const std::size_t start = std::size_t(clampIndex(first, m_text.size()));
    // A negative count has to be caught before the conversion to size_t, where it would become
    // huge and mean "to the end". Too large a count needs no clamp, since substr stops at the end.
    if (count <= 0)
        return CString();
    return CString(m_text.substr(start, std::size_t(count)));
}

int CString::Find(char c, int start) const
{
    if (start < 0 || std::size_t(start) > m_text.size())
        return -1;
    const auto pos = m_text.find(c, std::size_t(start));
    return pos == std::string::npos ? -1 : int(pos);
}

int CString::Find(const char* part, int start) const
{
    // A start equal to the length is accepted: an empty part is then found right there, any other
    // part gives -1.
    if (!part || start < 0 || std::size_t(start) > m_text.size())
        return -1;
    const auto pos = m_text.find(part, std::size_t(start));
    return pos == std::string::npos ? -1 : int(pos);
}

int CString::ReverseFind(char c) const
{
    const auto pos = m_text.rfind(c);
    return pos == std::string::npos ? -1 : int(pos);
}

int CString::FindOneOf(const char* chars) const
{
    if (!chars)
        return -1;
    const auto pos = m_text.find_first_of(chars);
    return pos == std::string::npos ? -1 : int(pos);
}

CString& CString::MakeLower()
{
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), asciiLower);
    return *this;
}

CString& CString::MakeUpper()
{
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), asciiUpper);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

int CString::Compare(const char* other) const
{
    // strcmp promises only a sign, which is reduced to -1, 0 or 1. The comparison ends at the
    // first NUL, and null compares like "".
    const int r = std::strcmp(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* other) const
{
    const char* a = m_text.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes of UTF-8 sequences sort after ASCII, as they do with
        // strcmp in Compare.
        const unsigned char ca = static_cast<unsigned char>(asciiLower(*a));
        const unsigned char cb = static_cast<unsigned char>(asciiLower(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both texts ended together. If only one had ended, its 0 would have differed from the
        // other byte above.
        if (ca == 0)
            return 0;
    }
}

CString& CString::TrimLeft()
{
    const auto it = std::find_if_not(m_text.begin(), m_text.end(), isBlank);
    m_text.erase(m_text.begin(), it);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && isBlank(m_text.back()))
        m_text.pop_back();
    return *this;
}

// Cutting the right end first leaves fewer bytes for TrimLeft to move forward.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(char c)
{
    const auto pos = m_text.find_first_not_of(c);
    // npos means the text consists of nothing but c (or is empty), so all of it goes.
    m_text.erase(0, pos == std::string::npos ? m_text.size() : pos);
    return *this;
}

CString& CString::TrimRight(char c)
{
    while (!m_text.empty() && m_text.back() == c)
        m_text.pop_back();
    return *this;
}

CString& CString::Trim(char c) { return TrimRight(c).TrimLeft(c); }

CString& CString::TrimLeft(const char* chars)
{
    if (!chars)
        return *this;
    const auto pos = m_text.find_first_not_of(chars);
    m_text.erase(0, pos == std::string::npos ? m_text.size() : pos);
    return *this;
}

CString& CString::TrimRight(const char* chars)
{
    if (!chars)
        return *this;
    const auto pos = m_text.find_last_not_of(chars);
    // "ab--" trimmed of "-" has its last kept byte at 1, so erasing starts at 2. With no byte to
    // keep, erasing starts at 0.
    m_text.erase(pos == std::string::npos ? 0 : pos + 1);
    return *this;
}

CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

int CString::Replace(char from, char to)
{
    int count = 0;
    for (char& c : m_text) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* from, const char* to)
{
    // An empty search text would match at every position without moving pos forward, and the loop
    // below would not end.
    if (!from || !*from)
        return 0;
    const std::string_view f(from);
    const std::string_view t(to ? to : "");
    std::string out;
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_text.find(f, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_text, pos, hit - pos);
        out.append(t);
        // The search goes on behind the match in the old text, so replacements are not searched
        // again: "aaa" with "aa" replaced by "a" counts one hit and gives "aa".
        pos = hit + f.size();
        ++count;
    }
    // m_text stays unchanged until the swap, so from and to may point into it. Without a hit
    // nothing is copied.
    if (count) {
        out.append(m_text, pos, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(char c)
{
    const auto before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), c), m_text.end());
    return int(before - m_text.size());
}

int CString::Insert(int index, char c)
{
    m_text.insert(std::size_t(clampIndex(index, m_text.size())), 1, c);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    // Null inserts nothing. A negative index inserts at the front, one past the end appends.
    if (text)
        m_text.insert(std::size_t(clampIndex(index, m_text.size())), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // Unlike Insert, an index out of range is not clamped but changes nothing. A count past the
    // end deletes up to the end.
    if (index >= 0 && count > 0 && std::size_t(index) < m_text.size())
        m_text.erase(std::size_t(index), std::size_t(count));
    return GetLength();
}

void CString::FormatV(const char* format, va_list args)
{
    // The old text goes before the arguments are read, so they must not point into this object's
    // own text.
    m_text.clear();
    if (!format)
        return;
    va_list copy;
    // A vsnprintf call uses up its argument list, so the measuring pass gets a copy and the
    // printing pass the original.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return;
    // One byte more for the terminator that vsnprintf writes, cut off again afterwards: "%d" with
    // 42 needs 2, prints into 3 and ends with length 2.
    m_text.resize(std::size_t(needed) + 1);
    std::vsnprintf(m_text.data(), m_text.size(), format, args);
    m_text.resize(std::size_t(needed));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatted into a separate object, so the arguments may point into the text that is being
    // appended to.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}

char* CString::GetBuffer(int minLength)
{
    // Only ever grows the text; the added bytes are NUL and count in GetLength() until
    // ReleaseBuffer. The pointer holds until the string is next changed in size.
    if (minLength > 0 && std::size_t(minLength) > m_text.size())
        m_text.resize(std::size_t(minLength));
    return m_text.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_text.resize(length > 0 ? std::size_t(length) : 0);
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_text.resize(std::strlen(m_text.c_str()));
    else
        m_text.resize(std::min<std::size_t>(std::size_t(newLength), m_text.size()));
}
