// Memory stream operations of CTQBOleStreamFile.
#include "CTQBOleStreamFile.h"

bool CTQBOleStreamFile::createMemoryStream()
{
    m_bytes.clear();
    m_position = 0;
    m_isOpen = true;
    return true;
}

void CTQBOleStreamFile::Seek(std::uint64_t position)
{
    // Keeps the position within the buffer, which rest relies on: substr throws when it starts
    // past the end.
    m_position = position > m_bytes.size() ? m_bytes.size() : position;
}

void CTQBOleStreamFile::Write(std::string_view bytes)
{
    m_isOpen = true;
    const std::size_t at = std::size_t(m_position);
    if (at + bytes.size() > m_bytes.size())
        m_bytes.resize(at + bytes.size());
    // Growing first makes the replaced range exist in full. With 10 bytes and position 8, writing
    // 5 grows the buffer to 13, replaces bytes 8 to 12 and leaves the position at 13.
    m_bytes.replace(at, bytes.size(), bytes);
    m_position = at + bytes.size();
}

std::string CTQBOleStreamFile::Read(std::uint64_t count)
{
    const std::string_view r = rest();
    const std::size_t n = count < r.size() ? std::size_t(count) : r.size();
    std::string out(r.substr(0, n));
    m_position += n;
    return out;
}

std::string_view CTQBOleStreamFile::rest() const
{
    return std::string_view(m_bytes).substr(std::size_t(m_position));
}
