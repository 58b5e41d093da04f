// A growable byte vector behind IStream; Clone shares nothing (a copy at the same position).
#include "MemoryStream.h"
#include "ComObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Keeps a byte vector and one cursor and serves them through IStream; the two functions at the end
// hand such objects out. Read, Write and CopyTo start at the cursor and move it forward, Seek
// places it, and SetSize changes the length without touching it. The cursor may therefore stand
// past the end: a read there finds nothing, and a write first fills the gap with zero bytes.
class CMemoryStream : public CComObjectRoot, public IStream {
public:
    BEGIN_COM_MAP(CMemoryStream)
    COM_INTERFACE_ENTRY(IStream)
    COM_INTERFACE_ENTRY(ISequentialStream)
    END_COM_MAP()

    std::vector<BYTE> m_bytes;
    std::size_t m_position = 0;

    HRESULT Read(void* buffer, ULONG size, ULONG* read) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (read)
                *read = 0;
            if (!buffer && size)
                return STG_E_INVALIDPOINTER;
            // Compare before subtracting, because both values are unsigned: with 4 bytes and the
            // cursor at 10 the difference would wrap to a huge count instead of giving 0.
            const std::size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
            const std::size_t n = std::min<std::size_t>(size, available);
            if (n)
                std::memcpy(buffer, m_bytes.data() + m_position, n);
            m_position += n;
            if (read)
                *read = ULONG(n);
            // A short read is still a success: asking for 8 bytes with 3 left copies 3 and answers
            // S_FALSE, while asking for 0 answers S_OK even at the end.
            return n == size ? S_OK : S_FALSE;
        });
    }
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (written)
                *written = 0;
            if (!buffer && size)
                return STG_E_INVALIDPOINTER;
            try {
                // Only a write that passes the end resizes, so overwriting in the middle keeps the
                // bytes behind it. With 4 bytes and the cursor at 6, writing 2 resizes to 8 and
                // leaves bytes 4 and 5 zero.
                if (m_position + size > m_bytes.size())
                    m_bytes.resize(m_position + size);
            } catch (...) {
                return STG_E_MEDIUMFULL;
            }
            if (size)
                std::memcpy(m_bytes.data() + m_position, buffer, size);
            m_position += size;
            if (written)
                *written = size;
            return S_OK;
        });
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            long long base;
            switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = (long long)m_position; break;
            case STREAM_SEEK_END: base = (long long)m_bytes.size(); break;
            default: return STG_E_INVALIDFUNCTION;
            }
            // Tested before adding, since signed overflow is undefined. From the end of 10 bytes,
            // -3 gives 7 and -11 is refused with the cursor unmoved; a target past the end is
            // accepted.
            if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
                (move.QuadPart > 0 && base > std::numeric_limits<long long>::max() - move.QuadPart))
                return STG_E_INVALIDFUNCTION;
            m_position = std::size_t(base + move.QuadPart);
            if (position)
                position->QuadPart = m_position;
            return S_OK;
        });
    }
    HRESULT SetSize(ULARGE_INTEGER size) noexcept override
    {
        try {
            m_bytes.resize(std::size_t(size.QuadPart));
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!target)
                return STG_E_INVALIDPOINTER;
            const std::size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
            // The minimum is taken in 64 bits, so a caller can pass a huge size to mean the rest
            // of the stream.
            const std::size_t n = std::size_t(std::min<ULONGLONG>(size.QuadPart, available));
            ULONG done = 0;
            const HRESULT hr = target->Write(m_bytes.data() + m_position, ULONG(n), &done);
            m_position += n;
            if (read)
                read->QuadPart = n;
            if (written)
                written->QuadPart = done;
            return hr;
        });
    }
    // Writes land in m_bytes at once, so nothing is left to flush.
    HRESULT Commit(DWORD) noexcept override { return S_OK; }
    HRESULT Revert() noexcept override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, DWORD) noexcept override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        // The reset above left the name pointer null, so the caller gets no name to free, whatever
        // the flag asks.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_bytes.size();
        return S_OK;
    }
    HRESULT Clone(IStream** copy) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!copy)
                return STG_E_INVALIDPOINTER;
            *copy = nullptr;
            CComObject<CMemoryStream>* clone = nullptr;
            const HRESULT hr = CComObject<CMemoryStream>::CreateInstance(&clone);
            if (FAILED(hr))
                return hr;
            // Take the reference before the copy that can throw: the catch gives the object up
            // with Release, and on success the same reference passes to the caller.
            clone->AddRef();
            try {
                clone->m_bytes = m_bytes;
            } catch (...) {
                clone->Release();
                return E_OUTOFMEMORY;
            }
            clone->m_position = m_position;
            *copy = clone;
            return S_OK;
        });
    }
};

} // namespace

HRESULT CreateStreamOnHGlobal(void* global, BOOL, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (global)
        return E_INVALIDARG;
    return KvCreateComObject<CMemoryStream>(IID_IStream, reinterpret_cast<void**>(stream));
}

IStream* SHCreateMemStream(const BYTE* data, UINT size)
{
    CComObject<CMemoryStream>* stream = nullptr;
    if (FAILED(CComObject<CMemoryStream>::CreateInstance(&stream)))
        return nullptr;
    stream->AddRef();
    try {
        // Null data or a zero size gives an empty stream, not a failure.
        if (data && size)
            stream->m_bytes.assign(data, data + size);
    } catch (...) {
        stream->Release();
        return nullptr;
    }
    return stream;
}
