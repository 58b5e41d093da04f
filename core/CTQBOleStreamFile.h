// CTQBOleStreamFile: the in-memory stream a configuration turns its XML into
// and reads it back from (a byte buffer with a position). Memory only: no file
// or COM stream behind it, since the XML never needs to leave the process here.
// One owner thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <string>
#include <string_view>

class KV_EXPORT CTQBOleStreamFile {
public:
    CTQBOleStreamFile() = default;
    virtual ~CTQBOleStreamFile() = default;

    // Starts an empty memory stream at position 0.
    bool createMemoryStream();
    bool hasStream() const { return m_isOpen; }

    std::uint64_t GetPosition() const { return m_position; }
    std::uint64_t GetLength() const { return m_bytes.size(); }
    void SeekToBegin() { m_position = 0; }
    // Absolute positions; a position past the end is moved to the end.
    void Seek(std::uint64_t position);
    // Writes at the position (overwriting, then growing) and moves past the bytes.
    void Write(std::string_view bytes);
    // Reads up to count bytes from the position.
    std::string Read(std::uint64_t count);
    // The bytes from the position to the end; the position is unchanged.
    std::string_view rest() const;
    const std::string& bytes() const { return m_bytes; }

    void SetFilePath(const CString& path) { m_path = path; }
    const CString& GetFilePath() const { return m_path; }

private:
    std::string m_bytes;
    std::uint64_t m_position = 0;
    bool m_isOpen = false;
    CString m_path;
};
