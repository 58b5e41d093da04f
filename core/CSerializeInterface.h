// CSerializeInterface: the writer and reader of named blocks and typed values
// that every persistent class of the core serializes itself through, one
// routine for both directions chosen by getMode(). This base renders nothing
// (the binary rendering is not built: nothing constructs it); the XML
// serializer overrides the block and value operations. One thread per object.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinGeometry.h>

#include <array>
#include <cstddef>
#include <cstdint>

class KV_EXPORT CSerializeInterface {
public:
    static constexpr int kModeLoad = 1;
    static constexpr int kModeStore = 2;

    explicit CSerializeInterface(int mode);
    virtual ~CSerializeInterface();
    CSerializeInterface(const CSerializeInterface&) = delete;
    CSerializeInterface& operator=(const CSerializeInterface&) = delete;

    virtual std::uint64_t getPosition() { return 0; }
    virtual void seek(std::uint64_t /*position*/) {}
    virtual void setIndex(int /*index*/) {}
    virtual int getIndex() { return 0; }
    const std::array<unsigned char, 16>& getKindId() const { return m_kindId; }
    // Protocol: openBlock; only when it answered true, setName + serializeX per
    // value; closeBlock exactly once whatever openBlock answered.
    virtual bool openBlock(const CString& /*name*/) { return true; }
    virtual void closeBlock() {}
    virtual void setName(const CString& name) { m_name = name; }
    virtual int getChildCount() { return 0; }
    virtual const CString& getName() const { return m_name; }
    virtual int getMode() const { return m_mode; }
    bool isLoading() const { return m_mode == kModeLoad; }

    // Storing writes the value, loading reads it back into the reference; a
    // value missing from the source leaves the reference unchanged. Each answers
    // getLastResult().
    virtual bool serializeBytes(unsigned char* buffer, std::size_t length);
    virtual bool serializeString(CString& value);
    virtual bool serializeLongString(CString& value);
    virtual bool serializeBool(bool& value);
    virtual bool serializeByte(std::uint8_t& value);
    virtual bool serializeDouble(double& value);
    virtual bool serializeFloat(float& value);
    virtual bool serializeLongLong(std::int64_t& value);
    virtual bool serializeLong(std::int32_t& value);
    virtual bool serializeInt(int& value);
    virtual bool serializeDword(std::uint32_t& value);
    virtual bool serializeULongLong(std::uint64_t& value);
    virtual bool serializeUInt(unsigned& value);
    virtual bool serializeWord(std::uint16_t& value);
    virtual bool serializeRect(CRect& value);

    // After a transfer: storing, whether it was written; loading, whether the
    // value was found (so a reader can tell a missing element from an empty one).
    bool getLastResult() const { return m_lastResult; }

    virtual void writeWord(std::uint16_t value);
    virtual void writeDword(std::uint32_t value);
    virtual void writeULongLong(std::uint64_t value);
    virtual void writeLong(std::int32_t value);
    virtual void writeInt(int value);
    virtual void writeLongLong(std::int64_t value);
    virtual void writeFloat(float value);
    virtual void writeDouble(double value);
    virtual void writeByte(std::uint8_t value);
    virtual void writeBytes(const unsigned char* buffer, std::size_t length);
    virtual void writeBool(bool value);
    virtual void writeString(const CString& value);
    virtual void writeLongString(const CString& value);
    virtual void writeRect(const CRect& value);

    virtual void readWord(std::uint16_t& value);
    virtual void readDword(std::uint32_t& value);
    virtual void readULongLong(std::uint64_t& value);
    virtual void readLong(std::int32_t& value);
    virtual void readInt(int& value);
    virtual void readLongLong(std::int64_t& value);
    virtual void readFloat(float& value);
    virtual void readDouble(double& value);
    virtual void readByte(std::uint8_t& value);
    virtual void readBytes(unsigned char* buffer, std::size_t length);
    virtual void readBool(bool& value);
    virtual void readString(CString& value);
    virtual void readLongString(CString& value);
    virtual void readRect(CRect& value);

    virtual void close() { m_isClosed = true; }

protected:
    void setLastResult(bool result) { m_lastResult = result; }
    void setKindId(const std::array<unsigned char, 16>& id) { m_kindId = id; }

private:
    std::array<unsigned char, 16> m_kindId{};
    int m_mode;
    CString m_name;
    bool m_lastResult = true;
    bool m_isClosed = false;
};
