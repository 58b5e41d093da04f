// CSerializeHelper: the buffered little-endian reader and writer of the scan
// cache file, over an ISerializeFile; _CThreadSerializeHelper: the progress and
// cancel object of one load or store. Used by the thread doing the load or store;
// the progress is read by the user-interface thread without a lock.
//
// Reading never trusts the file: every length is checked against the bytes left
// before anything is allocated or copied, and a read past the end throws
// CSerializeHelper::CError (caught by the cache's serialize).
#pragma once

#include <CExtThread.h>
#include <CString.h>
#include <KvExport.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// The file a load or store runs on, opened by the caller at the position where
// the data begins. Not owned by the helper.
class KV_EXPORT ISerializeFile {
public:
    virtual ~ISerializeFile() = default;
    // Up to count bytes into dest: the number read, 0 at the end, -1 on error.
    virtual std::int64_t read(void* dest, std::size_t count) = 0;
    // All count bytes, or false.
    virtual bool write(const void* data, std::size_t count) = 0;
    // Bytes from the current position to the end; nullopt when unknown.
    virtual std::optional<std::uint64_t> remainingLength() = 0;
};

// ISerializeFile over a POSIX descriptor (owned when asked to).
class KV_EXPORT CFdSerializeFile : public ISerializeFile {
public:
    CFdSerializeFile(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    ~CFdSerializeFile() override;
    CFdSerializeFile(const CFdSerializeFile&) = delete; // would close the descriptor twice
    CFdSerializeFile& operator=(const CFdSerializeFile&) = delete;

    std::int64_t read(void* dest, std::size_t count) override;
    bool write(const void* data, std::size_t count) override;
    std::optional<std::uint64_t> remainingLength() override;
    int fd() const { return m_fd; }

private:
    int m_fd;
    bool m_owned;
};

class KV_EXPORT _CThreadSerializeHelper : public IProgress {
public:
    // Thrown by value when a cancel is seen at an item or child boundary.
    class CExc {};

    _CThreadSerializeHelper() = default;
    ~_CThreadSerializeHelper() override = default;

    // processed / total clamped to 0..1; 0 while the total is 0.
    float getProgress() override;
    virtual void init(std::uint64_t total);
    virtual void setCancel(bool cancel);
    virtual bool isCancel();
    // Counts levels 0 and 1 as processed; every 1,000th step sleeps 1 ms, so a
    // large load or store leaves room to the user-interface thread.
    virtual void step(int level);

    std::uint64_t getProcessed() const { return m_processed.load(std::memory_order_relaxed); }
    std::uint64_t getTotal() const { return m_total.load(std::memory_order_relaxed); }
    void resetProcessed() { m_processed.store(0, std::memory_order_relaxed); }

private:
    // Atomics: written by the worker, read by the dialog's timer.
    std::atomic<std::uint64_t> m_processed{0};
    std::atomic<std::uint64_t> m_total{0};
    std::uint64_t m_stepCount = 0;
    std::atomic<bool> m_cancel{false};
};

class KV_EXPORT CSerializeHelper {
public:
    // A read past the end of the file, a failing file, a value too large.
    class CError {};

    static constexpr std::size_t kChunkSize = 0x100000;

    CSerializeHelper() = default;
    virtual ~CSerializeHelper();
    CSerializeHelper(const CSerializeHelper&) = delete; // owns its buffer
    CSerializeHelper& operator=(const CSerializeHelper&) = delete;

    // bufferSize 0 means kChunkSize.
    virtual void beginWrite(ISerializeFile* file, std::size_t bufferSize = 0);
    // Takes the length from the file and fills the buffer; false when the file
    // cannot tell its length.
    virtual bool beginRead(ISerializeFile* file);
    virtual void fillBuffer();
    // Writes what is pending (when writing) and releases the buffer; false when
    // the file refused the data.
    virtual bool end();

    bool isWriting() const { return m_isWriting; }

    void writeDword(std::uint32_t value) { writeBytes(&value, sizeof value); }
    void writeQword(std::uint64_t value) { writeBytes(&value, sizeof value); }
    void writeBytes(const void* data, std::size_t length);
    void writeString(const CString& text);

    void read(void* dest, std::size_t length);
    std::uint32_t readDword() { std::uint32_t v; read(&v, sizeof v); return v; }
    std::uint64_t readQword() { std::uint64_t v; read(&v, sizeof v); return v; }
    void readString(CString& text);

    // Bytes of the file not yet handed out by read.
    std::uint64_t bytesLeft() const { return m_fileLength - m_consumed; }

private:
    void _flush();

    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned char* m_current = nullptr;  // next byte to read or write
    unsigned char* m_limit = nullptr;    // end of the valid bytes (read) or of the buffer (write)
    ISerializeFile* m_file = nullptr;    // not owned
    bool m_isWriting = false;
    std::uint64_t m_fileLength = 0;
    std::uint64_t m_consumed = 0;
    std::size_t m_capacity = 0;
    bool m_writeFailed = false;
};

static_assert(std::endian::native == std::endian::little,
              "the scan cache file is little-endian and written in machine order");
