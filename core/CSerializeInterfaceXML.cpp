// The XML rendering of the typed values and blocks, and the stream plumbing.
#include "CSerializeInterfaceXML.h"

#include "CXMLArchive.h"

namespace {

// Renders blocks and typed values as nodes of an XML archive that lives as long as the serializer.
// openBlock and closeBlock move the archive's top node, and each write or read ends in an exchange
// routine that passes the current name and value to that node. One routine can serve both
// directions because the archive was told at construction whether it loads. Stored data leaves
// only in the destructor, through a memory stream when the serializer was built over a stream.
constexpr std::array<unsigned char, 16> kXmlKindId = {
    0x4b, 0x56, 0x58, 0x4d, 0x4c, 0x53, 0x45, 0x52, 0x49, 0x41, 0x4c, 0x49, 0x5a, 0x45, 0x30, 0x31};

} // namespace

CSerializeInterfaceXML::CSerializeInterfaceXML(const CString& fileName, int mode)
    : CSerializeInterface(mode)
{
    setKindId(kXmlKindId);
    // No memory stream is handed over, so m_memory stays without one and the destructor skips its
    // copying part.
    m_archive = std::make_unique<CXMLArchive>(fileName, mode == kModeLoad, nullptr);
}

// The stream is kept as a bare pointer and, when storing, is written to in the destructor: it must
// outlive this object.
CSerializeInterfaceXML::CSerializeInterfaceXML(CTQBOleStreamFile* stream, int mode)
    : CSerializeInterface(mode)
    , m_boundStream(stream)
{
    setKindId(kXmlKindId);
    _openOverFile(stream, mode);
}

CSerializeInterfaceXML::~CSerializeInterfaceXML()
{
    // True for storing over a stream. The archive saves into m_memory, to which it was given a
    // pointer, and the bytes then go to the bound stream in one piece; without a bound stream they
    // are dropped.
    if (m_memory.hasStream() && getMode() == kModeStore && m_archive) {
        m_memory.createMemoryStream();
        m_archive->save();
        if (m_boundStream)
            m_boundStream->Write(m_memory.bytes());
    }
    m_archive.reset();  // a file serializer in mode 2 saves here
    m_blocks.clear();
}

void CSerializeInterfaceXML::_openOverFile(CTQBOleStreamFile* source, int mode)
{
    m_memory.createMemoryStream();
    // A null or empty source still yields an archive, over a memory stream with nothing written to
    // it.
    if (source && mode == kModeLoad && source->GetLength() != 0) {
        m_memory.Write(source->rest());  // the source keeps its position
        // Writing left the position at the end, where the archive would find nothing to read.
        m_memory.SeekToBegin();
    }
    m_archive = std::make_unique<CXMLArchive>(CString(), mode == kModeLoad, &m_memory);
}

CXMLArchiveNode* CSerializeInterfaceXML::_top() const
{
    // Null means there is no node to work on; the callers turn that into index 0, no children or a
    // failed transfer.
    return m_archive ? m_archive->getTopNode() : nullptr;
}

void CSerializeInterfaceXML::setIndex(int index)
{
    if (CXMLArchiveNode* top = _top())
        top->setIndex(index);
}

int CSerializeInterfaceXML::getIndex()
{
    CXMLArchiveNode* top = _top();
    return top ? top->getIndex() : 0;
}

int CSerializeInterfaceXML::getChildCount()
{
    CXMLArchiveNode* top = _top();
    return top ? top->getChildCount() : 0;
}

bool CSerializeInterfaceXML::openBlock(const CString& name)
{
    CXMLArchiveNode* node = m_archive ? m_archive->openNode(name.GetString()) : nullptr;
    // Pushed even when null, so that the one closeBlock owed for each openBlock removes its own
    // entry and not that of the enclosing block.
    m_blocks.push_back(node);
    return node && node->isValid();
}

void CSerializeInterfaceXML::closeBlock()
{
    if (m_blocks.empty())
        return;
    // If block A opened and B inside it gave null, the first close pops the null and leaves the
    // archive alone; the second closes A.
    CXMLArchiveNode* node = m_blocks.back();
    m_blocks.pop_back();
    if (node && m_archive)
        m_archive->closeNode(node);
}

// Each exchange: nothing without an open block; storing always succeeds,
// loading succeeds when the value was found.
#define KV_EXCHANGE_DIRECT(Kind, Type, Routine)                              \
    void CSerializeInterfaceXML::exchange##Kind(Type& value)                 \
    {                                                                        \
        CXMLArchiveNode* top = _top();                                       \
        if (!top) {                                                          \
            setLastResult(false);                                            \
            return;                                                          \
        }                                                                    \
        const bool done = top->Routine(getName(), &value);                  \
        setLastResult(getMode() == kModeStore ? true : done);                \
    }

// Kinds whose type differs from the text routine go through a temporary,
// copied back (narrowed) only when loading.
#define KV_EXCHANGE_VIA(Kind, Type, Temp, Routine)                           \
    void CSerializeInterfaceXML::exchange##Kind(Type& value)                 \
    {                                                                        \
        CXMLArchiveNode* top = _top();                                       \
        if (!top) {                                                          \
            setLastResult(false);                                            \
            return;                                                          \
        }                                                                    \
        Temp temp = static_cast<Temp>(value);                                \
        const bool done = top->Routine(getName(), &temp);                   \
        if (getMode() == kModeLoad)                                          \
            value = static_cast<Type>(temp);                                 \
        setLastResult(getMode() == kModeStore ? true : done);                \
    }

// The third argument is the type the text routine works on. A Dword travels as signed: 4294967295
// is handed over as -1, and -1 read back becomes 4294967295 again. A float widens to double
// without loss. The temporary starts as the caller's value, so a routine that finds nothing and
// leaves it alone changes nothing.
KV_EXCHANGE_VIA(Word, std::uint16_t, std::uint32_t, exchangeUnsigned)
KV_EXCHANGE_VIA(Dword, std::uint32_t, std::int32_t, exchangeSigned)
KV_EXCHANGE_DIRECT(ULongLong, std::uint64_t, exchangeULongLong)
KV_EXCHANGE_DIRECT(Long, std::int32_t, exchangeSigned)
KV_EXCHANGE_DIRECT(LongLong, std::int64_t, exchangeLongLong)
KV_EXCHANGE_VIA(Float, float, double, exchangeDouble)
KV_EXCHANGE_DIRECT(Double, double, exchangeDouble)
KV_EXCHANGE_VIA(Byte, std::uint8_t, std::int32_t, exchangeSigned)
KV_EXCHANGE_DIRECT(Bool, bool, exchangeBool)
#undef KV_EXCHANGE_DIRECT
#undef KV_EXCHANGE_VIA

void CSerializeInterfaceXML::exchangeBytes(unsigned char* buffer, std::size_t length)
{
    CXMLArchiveNode* top = _top();
    if (!top) {
        setLastResult(false);
        return;
    }
    // The node's own answer counts only when loading; when storing, having an open node is enough
    // for success.
    const bool done = top->exchangeBytes(getName(), buffer, length);
    setLastResult(getMode() == kModeStore ? true : done);
}

void CSerializeInterfaceXML::exchangeString(CString& value, bool quoteLeadingSpace)
{
    CXMLArchiveNode* top = _top();
    if (!top) {
        setLastResult(false);
        return;
    }
    if (getMode() == kModeStore) {
        // the parser trims text: a leading space survives only inside quotes
        CString stored = (quoteLeadingSpace && !value.IsEmpty() && value[0] == ' ') ? CString('"') + value + '"' : value;
        // Gets the address of a copy, because the routine takes a pointer it may write through and
        // value must keep its unquoted form.
        top->exchangeString(getName(), &stored);
        setLastResult(true);
        return;
    }
    // Works on a copy, so a name that is not found leaves the caller's text untouched. A stored "
    // abc" comes back as 6 characters including the quotes, and Mid(1, 4) restores the 4 of the
    // original.
    CString read = value;
    const bool found = top->exchangeString(getName(), &read);
    // unquote only what was read: the caller's own value stays as it is
    if (found && quoteLeadingSpace && read.GetLength() > 2 && read[0] == '"' && read[1] == ' '
        && read[read.GetLength() - 1] == '"')
        read = read.Mid(1, read.GetLength() - 2);
    if (found)
        value = read;
    setLastResult(found);
}

void CSerializeInterfaceXML::exchangeRect(CRect& value)
{
    // A copy, not a reference: getName returns the member that setName overwrites with the side
    // names below.
    const CString valueName = getName();
    bool done = false;
    // A rectangle is a block of its own, named like the value, with one integer per side.
    if (openBlock(valueName)) {
        const struct { const char* name; LONG* side; } kSides[] = {
            {"left", &value.left}, {"top", &value.top}, {"right", &value.right}, {"bottom", &value.bottom}};
        done = true;
        for (const auto& s : kSides) {
            setName(s.name);
            // Called before the results are combined, so a missing side does not stop the later
            // ones from being read. A rectangle without "top" gets its other three sides and still
            // reports false.
            serializeInt(*s.side);
            done = done && getLastResult();
        }
    }
    // Puts the caller's name back, so that from outside the rectangle behaves like a single value.
    setName(valueName);
    // Outside the if on purpose: openBlock pushed an entry even when it answered false.
    closeBlock();
    // Comes last because each serializeInt recorded the result of its own side.
    setLastResult(done);
}

// The parameters are the writer's own copies, so they can bind to the non-const references of the
// exchange routines, which serve both directions.
void CSerializeInterfaceXML::writeWord(std::uint16_t value) { exchangeWord(value); }
void CSerializeInterfaceXML::writeDword(std::uint32_t value) { exchangeDword(value); }
void CSerializeInterfaceXML::writeULongLong(std::uint64_t value) { exchangeULongLong(value); }
void CSerializeInterfaceXML::writeLong(std::int32_t value) { exchangeLong(value); }
// int and std::int32_t are the same type here, so int needs no exchange routine of its own.
void CSerializeInterfaceXML::writeInt(int value) { exchangeLong(value); }
void CSerializeInterfaceXML::writeLongLong(std::int64_t value) { exchangeLongLong(value); }
void CSerializeInterfaceXML::writeFloat(float value) { exchangeFloat(value); }
void CSerializeInterfaceXML::writeDouble(double value) { exchangeDouble(value); }
void CSerializeInterfaceXML::writeByte(std::uint8_t value) { exchangeByte(value); }
void CSerializeInterfaceXML::writeBytes(const unsigned char* buffer, std::size_t length)
{
    // storing only reads the buffer
    exchangeBytes(const_cast<unsigned char*>(buffer), length);
}
void CSerializeInterfaceXML::writeBool(bool value) { exchangeBool(value); }
void CSerializeInterfaceXML::writeString(const CString& value)
{
    CString v = value;
    // true asks for quotes around text with a leading space; readString passes the same flag to
    // take them off.
    exchangeString(v, true);
}
void CSerializeInterfaceXML::writeLongString(const CString& value)
{
    CString v = value;
    // Nothing is quoted here and readLongString removes no quotes. Text stored by writeString and
    // read by readLongString would keep the quotes around a leading space.
    exchangeString(v, false);
}

void CSerializeInterfaceXML::writeRect(const CRect& value)
{
    // exchangeRect takes the sides by address for both directions, so a const rectangle has to be
    // copied first.
    CRect v = value;
    exchangeRect(v);
}
void CSerializeInterfaceXML::readRect(CRect& value) { exchangeRect(value); }

// The readers pass the caller's reference straight on, so what the exchange routine finds lands in
// the caller's variable.
void CSerializeInterfaceXML::readWord(std::uint16_t& value) { exchangeWord(value); }
void CSerializeInterfaceXML::readDword(std::uint32_t& value) { exchangeDword(value); }
void CSerializeInterfaceXML::readULongLong(std::uint64_t& value) { exchangeULongLong(value); }
void CSerializeInterfaceXML::readLong(std::int32_t& value) { exchangeLong(value); }
void CSerializeInterfaceXML::readInt(int& value) { exchangeLong(value); }
void CSerializeInterfaceXML::readLongLong(std::int64_t& value) { exchangeLongLong(value); }
void CSerializeInterfaceXML::readFloat(float& value) { exchangeFloat(value); }
void CSerializeInterfaceXML::readDouble(double& value) { exchangeDouble(value); }
void CSerializeInterfaceXML::readByte(std::uint8_t& value) { exchangeByte(value); }
// length is the room in buffer as well as the amount asked for; the archive node receives both
// unchanged.
void CSerializeInterfaceXML::readBytes(unsigned char* buffer, std::size_t length) { exchangeBytes(buffer, length); }
void CSerializeInterfaceXML::readBool(bool& value) { exchangeBool(value); }
void CSerializeInterfaceXML::readString(CString& value) { exchangeString(value, true); }
void CSerializeInterfaceXML::readLongString(CString& value) { exchangeString(value, false); }
