// CSerializeInterfaceXML: the serializer the configuration uses: blocks become
// elements, values child elements with their text form, over a named file or
// an in-memory stream. Loads when constructed in mode 1; writes the document
// when destroyed in mode 2. One load or one store per object; one thread.
#pragma once

#include "CSerializeInterface.h"
#include "CTQBOleStreamFile.h"

#include <CString.h>
#include <KvExport.h>

#include <deque>
#include <memory>

class CXMLArchive;
class CXMLArchiveNode;

class KV_EXPORT CSerializeInterfaceXML : public CSerializeInterface {
public:
    // mode 1 parses the file at once; mode 2 starts an empty document that
    // is saved (atomically) to the file when this object goes.
    CSerializeInterfaceXML(const CString& fileName, int mode);
    // mode 1 reads the XML from the stream's position to its end; mode 2
    // writes the document into the stream, at its position, when this goes.
    CSerializeInterfaceXML(CTQBOleStreamFile* stream, int mode);
    ~CSerializeInterfaceXML() override;

    void setIndex(int index) override;
    int getIndex() override;
    bool openBlock(const CString& name) override;
    void closeBlock() override;
    int getChildCount() override;

    void writeWord(std::uint16_t value) override;
    void writeDword(std::uint32_t value) override;
    void writeULongLong(std::uint64_t value) override;
    void writeLong(std::int32_t value) override;
    void writeInt(int value) override;
    void writeLongLong(std::int64_t value) override;
    void writeFloat(float value) override;
    void writeDouble(double value) override;
    void writeByte(std::uint8_t value) override;
    void writeBytes(const unsigned char* buffer, std::size_t length) override;
    void writeBool(bool value) override;
    void writeString(const CString& value) override;
    void writeLongString(const CString& value) override;
    void writeRect(const CRect& value) override;

    void readWord(std::uint16_t& value) override;
    void readDword(std::uint32_t& value) override;
    void readULongLong(std::uint64_t& value) override;
    void readLong(std::int32_t& value) override;
    void readInt(int& value) override;
    void readLongLong(std::int64_t& value) override;
    void readFloat(float& value) override;
    void readDouble(double& value) override;
    void readByte(std::uint8_t& value) override;
    void readBytes(unsigned char* buffer, std::size_t length) override;
    void readBool(bool& value) override;
    void readString(CString& value) override;
    void readLongString(CString& value) override;
    void readRect(CRect& value) override;

    // Both directions of each kind, on the innermost open block.
    void exchangeWord(std::uint16_t& value);
    void exchangeDword(std::uint32_t& value);
    void exchangeULongLong(std::uint64_t& value);
    void exchangeLong(std::int32_t& value);
    void exchangeLongLong(std::int64_t& value);
    void exchangeFloat(float& value);
    void exchangeDouble(double& value);
    void exchangeByte(std::uint8_t& value);
    void exchangeBytes(unsigned char* buffer, std::size_t length);
    void exchangeBool(bool& value);
    void exchangeString(CString& value, bool quoteLeadingSpace);
    // A block named by the current value name holding "left", "top", "right", "bottom".
    void exchangeRect(CRect& value);

private:
    void _openOverFile(CTQBOleStreamFile* source, int mode);
    CXMLArchiveNode* _top() const;

    CTQBOleStreamFile* m_boundStream = nullptr;  // the caller's stream; not owned
    CTQBOleStreamFile m_memory;                  // the document's bytes while over a stream
    std::unique_ptr<CXMLArchive> m_archive;
    std::deque<CXMLArchiveNode*> m_blocks;       // one per open block; null for a block that has no parent element
};
