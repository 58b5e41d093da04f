// Mode dispatch of the typed operations; the base renders nothing, so its
// writers and readers leave values alone and report failure.
#include "CSerializeInterface.h"

// Gives each typed value one serialize call that serves both directions: it asks getMode, hands
// the value to the matching write or read method and returns the result that method recorded. The
// write and read methods here only record failure, so a rendering is made by overriding those
// pairs, and the dispatch can stay as it is. An override has to call setLastResult itself, since
// otherwise the caller gets the answer of an earlier transfer.
CSerializeInterface::CSerializeInterface(int mode)
    : m_mode(mode)
{
}

CSerializeInterface::~CSerializeInterface() = default;

// Makes the dispatcher and the two failing defaults for one scalar type. Any mode other than
// kModeStore counts as loading.
#define KV_SERIALIZE_DISPATCH(Kind, Type)                    \
    bool CSerializeInterface::serialize##Kind(Type& value)   \
    {                                                        \
        if (getMode() == kModeStore)                         \
            write##Kind(value);                              \
        else                                                 \
            read##Kind(value);                               \
        return getLastResult();                              \
    }                                                        \
    void CSerializeInterface::write##Kind(Type) { setLastResult(false); } \
    void CSerializeInterface::read##Kind(Type&) { setLastResult(false); }

KV_SERIALIZE_DISPATCH(Word, std::uint16_t)
KV_SERIALIZE_DISPATCH(Dword, std::uint32_t)
KV_SERIALIZE_DISPATCH(ULongLong, std::uint64_t)
KV_SERIALIZE_DISPATCH(Long, std::int32_t)
KV_SERIALIZE_DISPATCH(LongLong, std::int64_t)
KV_SERIALIZE_DISPATCH(Float, float)
KV_SERIALIZE_DISPATCH(Double, double)
KV_SERIALIZE_DISPATCH(Byte, std::uint8_t)
KV_SERIALIZE_DISPATCH(Bool, bool)
#undef KV_SERIALIZE_DISPATCH

bool CSerializeInterface::serializeInt(int& value)
{
    // getMode is virtual, so the direction is asked for at each transfer and not taken from
    // m_mode.
    if (getMode() == kModeStore)
        writeInt(value);
    else
        readInt(value);
    return getLastResult();
}

bool CSerializeInterface::serializeUInt(unsigned& value)
{
    // the same 32 bits as a Dword
    std::uint32_t v = value;
    // Goes through the Dword pair, so a rendering needs no methods for unsigned. v starts as the
    // caller's value, which therefore survives when a load finds nothing.
    const bool ok = serializeDword(v);
    if (getMode() == kModeLoad)
        value = v;
    return ok;
}

bool CSerializeInterface::serializeString(CString& value)
{
    if (getMode() == kModeStore)
        writeString(value);
    else
        readString(value);
    return getLastResult();
}

bool CSerializeInterface::serializeLongString(CString& value)
{
    // Has its own pair because a rendering may treat long text differently; store and load must
    // both use this call, or both serializeString.
    if (getMode() == kModeStore)
        writeLongString(value);
    else
        readLongString(value);
    return getLastResult();
}

bool CSerializeInterface::serializeBytes(unsigned char* buffer, std::size_t length)
{
    // One buffer is the source when storing and the target when loading, so it must have room for
    // length bytes in both modes.
    if (getMode() == kModeStore)
        writeBytes(buffer, length);
    else
        readBytes(buffer, length);
    return getLastResult();
}

bool CSerializeInterface::serializeRect(CRect& value)
{
    if (getMode() == kModeStore)
        writeRect(value);
    else
        readRect(value);
    return getLastResult();
}

void CSerializeInterface::writeRect(const CRect&) { setLastResult(false); }
// The default readers do not touch the reference, so a caller's preset value stays while the
// result says false.
void CSerializeInterface::readRect(CRect&) { setLastResult(false); }
void CSerializeInterface::writeInt(int) { setLastResult(false); }
void CSerializeInterface::readInt(int&) { setLastResult(false); }
void CSerializeInterface::writeBytes(const unsigned char*, std::size_t) { setLastResult(false); }
void CSerializeInterface::readBytes(unsigned char*, std::size_t) { setLastResult(false); }
void CSerializeInterface::writeString(const CString&) { setLastResult(false); }
void CSerializeInterface::readString(CString&) { setLastResult(false); }
void CSerializeInterface::writeLongString(const CString&) { setLastResult(false); }
void CSerializeInterface::readLongString(CString&) { setLastResult(false); }
