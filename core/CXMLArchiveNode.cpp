// Value elements of an open block and the text forms of the typed values.
// Numbers are written and read locale-free (to_chars/from_chars).
#include "CXMLArchiveNode.h"

#include "Base64Coder.h"
#include "CXMLArchive.h"
#include "CXMLBlockIndex.h"

#include <QtGlobal>

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kTrailingSpaceMarker = "_TRSP#@";

std::string_view _skipBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    return s;
}

template <typename T>
CString _format(T value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return CString(std::string_view(buf, std::size_t(r.ptr - buf)));
}

// Like the C library's conversions: a leading "+" is accepted, parsing stops
// at the first character that does not fit.
template <typename T>
bool _parse(std::string_view s, T& out)
{
    s = _skipBlanks(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc())
        return false;
    out = v;
    return true;
}

// A scan that matches nothing leaves the value as it was.
template <typename T>
void _loadNumber(const CString& text, T& v)
{
    _parse(text.view(), v);
}

} // namespace

CXMLArchiveNode::CXMLArchiveNode(CXMLArchive* archive, XmlNode element, XmlNode parent)
    : m_archive(archive)
    , m_element(std::move(element))
    , m_parent(std::move(parent))
{
}

CXMLArchiveNode::~CXMLArchiveNode() = default;

CString CXMLArchiveNode::getNodeName() const
{
    return m_element ? m_element.nodeName() : CString();
}

bool CXMLArchiveNode::isValid() const
{
    return bool(m_element);
}

bool CXMLArchiveNode::_isStoring() const
{
    return m_archive && m_archive->IsStoring();
}

int CXMLArchiveNode::getChildCount()
{
    if (!m_element)
        return 0;
    if (!m_children)
        m_children = m_element.childNodes();
    return int(m_children->size());
}

CXMLBlockIndex& CXMLArchiveNode::blockIndex()
{
    if (!m_blockIndex)
        m_blockIndex = std::make_unique<CXMLBlockIndex>(m_element);
    return *m_blockIndex;
}

std::optional<XmlNode> CXMLArchiveNode::cachedChild(int index) const
{
    if (!m_children || m_children->empty() || index < 0 || std::size_t(index) >= m_children->size())
        return std::nullopt;
    return (*m_children)[std::size_t(index)];
}

void CXMLArchiveNode::writeText(const CString& name, const CString& text)
{
    if (!m_element || !m_archive)
        return;
    // A text XML cannot carry (a file name with bytes that are not UTF-8) would
    // make the whole document unsavable; leave out this one value instead, so
    // reading keeps the value it has and every other value is still stored.
    if (!isXmlText(text)) {
        qWarning("value \"%s\" not stored: its text cannot be written as XML", name.GetString());
        return;
    }
    XmlNode value = m_archive->document().createElement(name);
    if (!value)
        return;
    // The parser trims text: a trailing space would be lost without the marker.
    // A text that itself ends with the marker gets one more, so that reading
    // (which removes one) gives it back unchanged.
    CString stored = text;
    const std::string_view v = stored.view();
    const bool endsWithMarker = v.size() >= kTrailingSpaceMarker.size()
        && v.substr(v.size() - kTrailingSpaceMarker.size()) == kTrailingSpaceMarker;
    if ((!v.empty() && v.back() == ' ') || endsWithMarker)
        stored += CString(kTrailingSpaceMarker);
    value.setText(stored);
    m_element.appendChild(value);
}

XmlNode CXMLArchiveNode::readText(const CString& name, CString& text)
{
    if (!m_element || m_index < 0)
        return XmlNode();
    // only the block's own children: a nested block may hold a value of the same name
    std::vector<XmlNode> listed;
    if (_isStoring())
        listed = m_element.childElements(name); // the block still grows: no index
    const std::vector<XmlNode>& values = _isStoring() ? listed : blockIndex().childElements(name);
    if (std::size_t(m_index) >= values.size())
        return XmlNode();
    const XmlNode found = values[std::size_t(m_index)];
    std::string read = found.text().str();
    if (read.size() >= kTrailingSpaceMarker.size()
        && std::string_view(read).substr(read.size() - kTrailingSpaceMarker.size()) == kTrailingSpaceMarker)
        read.resize(read.size() - kTrailingSpaceMarker.size());
    text = CString(std::move(read));
    return found;
}

template <typename T, typename Format, typename Load>
bool CXMLArchiveNode::_exchange(const CString& name, T* value, Format format, Load load)
{
    if (!m_element || !value)
        return false;
    if (_isStoring()) {
        writeText(name, format(*value));
        return true;
    }
    CString text;
    if (!readText(name, text))
        return false;
    load(text, *value);
    return true;
}

bool CXMLArchiveNode::exchangeString(const CString& name, CString* value)
{
    return _exchange(
        name, value, [](const CString& v) { return v; }, [](CString& text, CString& v) { v = std::move(text); });
}

bool CXMLArchiveNode::exchangeBool(const CString& name, bool* value)
{
    return _exchange(
        name, value, [](bool v) { return CString(v ? "true" : "false"); },
        [](const CString& text, bool& v) { v = text == "true"; });
}

bool CXMLArchiveNode::exchangeDouble(const CString& name, double* value)
{
    const auto format = [](double v) {
        char buf[400];  // fixed notation of the largest double needs 309 digits
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        return CString(std::string_view(buf, r.ec == std::errc() ? std::size_t(r.ptr - buf) : 0));
    };
    return _exchange(name, value, format, [](const CString& text, double& v) {
        double read = 0;
        v = _parse(text.view(), read) ? read : 0.0;  // as atof: no number reads as 0
    });
}

bool CXMLArchiveNode::exchangeSigned(const CString& name, std::int32_t* value)
{
    return _exchange(name, value, _format<std::int32_t>, [](const CString& text, std::int32_t& v) {
        std::int64_t wide = 0;
        if (!_parse(text.view(), wide))
            wide = 0;  // as atol: no number reads as 0
        // out-of-range text saturates instead of wrapping
        if (wide > INT32_MAX)
            wide = INT32_MAX;
        if (wide < INT32_MIN)
            wide = INT32_MIN;
        v = std::int32_t(wide);
    });
}

bool CXMLArchiveNode::exchangeUnsigned(const CString& name, std::uint32_t* value)
{
    return _exchange(name, value, _format<std::uint32_t>, _loadNumber<std::uint32_t>);
}

bool CXMLArchiveNode::exchangeULongLong(const CString& name, std::uint64_t* value)
{
    return _exchange(name, value, _format<std::uint64_t>, _loadNumber<std::uint64_t>);
}

bool CXMLArchiveNode::exchangeLongLong(const CString& name, std::int64_t* value)
{
    return _exchange(name, value, _format<std::int64_t>, _loadNumber<std::int64_t>);
}

bool CXMLArchiveNode::exchangeBytes(const CString& name, unsigned char* buffer, std::size_t length)
{
    if (!m_element || !buffer || length == 0)
        return false;
    Base64Coder coder;
    if (_isStoring()) {
        coder.encode(buffer, length);
        writeText(name, coder.getEncoded());
        return true;
    }
    CString text;
    if (!readText(name, text))
        return false;
    coder.decode(text.GetString(), std::size_t(text.GetLength()));
    const std::size_t n = coder.getDecodedLength() < length ? coder.getDecodedLength() : length;
    if (n)
        std::memcpy(buffer, coder.getDecoded(), n);
    std::memset(buffer + n, 0, length - n);
    return true;
}
