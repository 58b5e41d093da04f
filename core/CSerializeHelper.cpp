// CSerializeHelper: buffered reader and writer of the scan cache file.
#include "CSerializeHelper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// Moves the scan cache between memory and a file through one buffer, which serves either reading
// or writing at a time. beginRead or beginWrite sets it up, the typed calls copy through it while
// fillBuffer and _flush exchange it with the ISerializeFile, and end releases it. CFdSerializeFile
// supplies that file over a descriptor, hiding interrupted calls and partial writes.
// _CThreadSerializeHelper stands apart: it carries progress and the cancel flag between the
// working thread and the user interface.
CFdSerializeFile::~CFdSerializeFile()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

std::int64_t CFdSerializeFile::read(void* dest, std::size_t count)
{
    // A signal arriving before any data was read gives EINTR, which is no failure of the file: the
    // call is simply repeated.
    for (;;) {
        const ssize_t got = ::read(m_fd, dest, count);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

bool CFdSerializeFile::write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // The kernel may take fewer bytes than asked: if 6 of 10 go out, the next round writes the
        // remaining 4 from bytes + 6.
        const ssize_t done = ::write(m_fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        count -= std::size_t(done);
    }
    return true;
}

std::optional<std::uint64_t> CFdSerializeFile::remainingLength()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return std::nullopt;
    // Asks for the position without moving it. A pipe cannot seek and so ends as unknown; a file
    // of 1000 bytes at position 100 gives 900.
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || position > st.st_size)
        return std::nullopt;
    return std::uint64_t(st.st_size - position);
}

float _CThreadSerializeHelper::getProgress()
{
    const std::uint64_t total = m_total.load(std::memory_order_relaxed);
    if (total == 0)
        return 0.0f;
    // The total is fixed at init while the steps are counted as they come, so 150 steps against a
    // total of 100 still give 1.
    const double done = double(m_processed.load(std::memory_order_relaxed)) / double(total);
    return float(std::clamp(done, 0.0, 1.0));
}

// Leaves the cancel flag alone: a cancel set before init is still seen after it. m_stepCount is a
// plain integer, so init and step belong to the working thread.
void _CThreadSerializeHelper::init(std::uint64_t total)
{
    m_total.store(total, std::memory_order_relaxed);
    m_processed.store(0, std::memory_order_relaxed);
    m_stepCount = 0;
}

void _CThreadSerializeHelper::setCancel(bool cancel)
{
    m_cancel.store(cancel);
}

bool _CThreadSerializeHelper::isCancel()
{
    return m_cancel.load();
}

void _CThreadSerializeHelper::step(int level)
{
    if (level == 0 || level == 1)
        m_processed.fetch_add(1, std::memory_order_relaxed);
    if (++m_stepCount % 1000 == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The answer of end is lost here; a writer that must know whether the last bytes reached the file
// calls end itself first.
CSerializeHelper::~CSerializeHelper()
{
    end();
}

void CSerializeHelper::beginWrite(ISerializeFile* file, std::size_t bufferSize)
{
    // An earlier run still open is flushed to its own file before the members are set for the new
    // one.
    end();
    m_capacity = bufferSize ? bufferSize : kChunkSize;
    m_buffer = std::make_unique_for_overwrite<unsigned char[]>(m_capacity);
    m_current = m_buffer.get();
    m_limit = m_buffer.get() + m_capacity;
    m_file = file;
    m_isWriting = true;
    m_writeFailed = false;
    m_fileLength = 0;
    m_consumed = 0;
}

bool CSerializeHelper::beginRead(ISerializeFile* file)
{
    end();
    m_file = file;
    m_isWriting = false;
    m_consumed = 0;
    // Without a file or a known length no buffer is made, so a later read throws instead of
    // touching memory.
    const auto length = file ? file->remainingLength() : std::nullopt;
    if (!length)
        return false;
    m_fileLength = *length;
    m_capacity = kChunkSize;
    m_buffer = std::make_unique_for_overwrite<unsigned char[]>(m_capacity);
    m_current = m_limit = m_buffer.get();
    // Can throw CError, so beginRead has two ways to fail: false for an unknown length, an
    // exception for a file that breaks off.
    fillBuffer();
    return true;
}

void CSerializeHelper::fillBuffer()
{
    if (m_isWriting || !m_buffer)
        return;
    // Bytes already in the buffer but not yet handed out stay counted as
    // unconsumed; the refill asks for what the file still holds beyond them.
    const std::size_t pending = std::size_t(m_limit - m_current);
    // Source and destination may overlap, which memmove allows and memcpy does not.
    std::memmove(m_buffer.get(), m_current, pending);
    m_current = m_buffer.get();
    m_limit = m_buffer.get() + pending;
    // The file is already read up to m_consumed + pending. With 3,000,000 bytes and an empty
    // buffer after the first chunk, 3,000,000 - 1,048,576 = 1,951,424 remain, and want is a full
    // chunk again.
    const std::uint64_t inFile = m_fileLength - m_consumed - pending;
    std::size_t want = std::size_t(std::min<std::uint64_t>(inFile, m_capacity - pending));
    while (want > 0) {
        const std::int64_t got = m_file->read(m_limit, want);
        if (got <= 0)
            throw CError(); // the file ended or failed before its stated length
        m_limit += got;
        want -= std::size_t(got);
    }
}

void CSerializeHelper::_flush()
{
    // A failed write is remembered: later flushes write nothing more and throw again, so no data
    // lands behind a gap.
    const std::size_t pending = std::size_t(m_current - m_buffer.get());
    if (pending > 0 && !m_writeFailed && !m_file->write(m_buffer.get(), pending))
        m_writeFailed = true;
    m_current = m_buffer.get();
    if (m_writeFailed)
        throw CError();
}

bool CSerializeHelper::end()
{
    bool ok = true;
    if (m_isWriting && m_buffer && m_file) {
        // Does the work of _flush without its throw, because the destructor comes through here and
        // an exception leaving it would end the program.
        const std::size_t pending = std::size_t(m_current - m_buffer.get());
        if (!m_writeFailed && pending > 0 && !m_file->write(m_buffer.get(), pending))
            m_writeFailed = true;
        ok = !m_writeFailed;
    }
    m_buffer.reset();
    m_current = m_limit = nullptr;
    m_file = nullptr;
    m_isWriting = false;
    m_capacity = 0;
    return ok;
}

void CSerializeHelper::writeBytes(const void* data, std::size_t length)
{
    if (!m_isWriting || !m_buffer)
        throw CError();
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A value that does not fit in what is left first empties the buffer.
    if (length > std::size_t(m_limit - m_current))
        _flush();
    // A value larger than the whole buffer goes through in slices: with a capacity of 10, 25 bytes
    // are copied as 10, 10 and 5, with a flush between them.
    while (length > 0) {
        if (m_current == m_limit)
            _flush();
        const std::size_t part = std::min(std::size_t(m_limit - m_current), length);
        std::memcpy(m_current, bytes, part);
        m_current += part;
        bytes += part;
        length -= part;
    }
}

void CSerializeHelper::writeString(const CString& text)
{
    const std::size_t length = text.str().size();
    if (length > UINT32_MAX)
        throw CError();
    // The text is stored as a 4-byte length and its bytes, without a terminator: "abc" takes 7
    // bytes.
    writeDword(std::uint32_t(length));
    if (length > 0)
        writeBytes(text.str().data(), length);
}

void CSerializeHelper::read(void* dest, std::size_t length)
{
    if (m_isWriting || !m_buffer || length > bytesLeft())
        throw CError(); // nothing past the end of the file is ever used
    auto* out = static_cast<unsigned char*>(dest);
    // A value may straddle two fills: with 1 byte left in the buffer, a dword takes that byte,
    // refills and takes the other 3.
    while (length > 0) {
        if (m_current == m_limit)
            fillBuffer();
        const std::size_t part = std::min(std::size_t(m_limit - m_current), length);
        // fillBuffer is virtual; if it brings nothing, this ends a loop that would otherwise never
        // advance.
        if (part == 0)
            throw CError();
        std::memcpy(out, m_current, part);
        m_current += part;
        m_consumed += part;
        out += part;
        length -= part;
    }
}

void CSerializeHelper::readString(CString& text)
{
    // The length is read before text is emptied: a file ending inside it leaves text as it was,
    // while a failure further on does not.
    const std::uint32_t length = readDword();
    text.Empty();
    if (length == 0)
        return;
    // Checked before the allocation: a damaged length must not reserve gigabytes.
    if (length > bytesLeft())
        throw CError();
    std::string& raw = text.str();
    raw.resize(length);
    read(raw.data(), length);
}
