// CVocabra's translation files and text parameters: load merges a ".vocabra"
// file into the table, save writes the table as one, formatWithParams fills
// "%1".."%9". User-interface thread.
//
// Choices for this system:
// - Files are read with our XML DOM, which never loads external entities, a
//   DTD or anything from the network.
// - A file that cannot be read is reported as "Failed to load XML document"
//   with its error; a file that does not parse reports its parse error and
//   answers E_FAIL (a failed read never answers a success code).
// - Saving writes the file atomically (temporary file, fsync, rename).
#include "CVocabra.h"

#include <TextConv.h>
#include <shared/OmnivellDiagnostics.h>
#include <xml/XmlDocument.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

HRESULT CVocabra::load(BSTR file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        const CString path(KvBstrToUtf8(file));
        // tell a file that cannot be read from one that does not parse
        const int fd = ::open(path.GetString(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const HRESULT hr = HRESULT_FROM_WIN32(win32ErrorFromErrno(errno, path.GetString()));
            ReportError(DWORD(hr), "Failed to load XML document: %s", path.GetString());
            return hr;
        }
        ::close(fd);

        XmlDocument document;
        const XmlStatus status = document.load(path);
        if (!status) {
            ReportXmlParseError(document, path);
            return E_FAIL;
        }
        const XmlNode root = document.documentElement();
        if (!root)
            return E_FAIL;
        if (root.hasAttribute("language")) {
            const CComBSTR language(root.getAttribute("language").str());
            if (!language)
                return E_OUTOFMEMORY;
            m_language = language;
        }
        for (const XmlNode& key : root.getElementsByTagName("key")) {
            if (!key.hasAttribute("name")) {
                LogMessage("Vocabra: invalid <key> in %s", path.GetString());
                continue;
            }
            const CString name = key.getAttribute("name");
            const CComBSTR keyText(name.str());
            const CComBSTR valueText(key.text().str());
            if (m_index.count(std::u16string(keyText.view())))
                LogMessage("Vocabra: duplicated key: %s (in %s)", name.GetString(), path.GetString());
            const HRESULT hr = putString(keyText, valueText);
            if (FAILED(hr))
                return hr; // the entries read so far stay
        }
        return S_OK;
    });
}

HRESULT CVocabra::save(BSTR file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        XmlDocument document;
        XmlNode root = document.createElement("vocabra");
        if (!root)
            return E_FAIL;
        if (!root.setAttribute("language", CString(KvBstrToUtf8(m_language))) || !document.setDocumentElement(root))
            return E_FAIL;
        for (std::size_t position : _indexOrder()) {
            XmlNode entry = document.createElement("key");
            if (!entry)
                continue;
            // an entry is written only when both its name and its text could be set
            if (entry.setAttribute("name", CString(utf16ToUtf8(m_keys[position]))) &&
                entry.setText(CString(utf16ToUtf8(m_values[position]))))
                root.appendChild(entry);
        }
        const XmlStatus status = document.save(CString(KvBstrToUtf8(file)));
        if (status)
            return S_OK;
        return status.code > 0 ? HRESULT_FROM_WIN32(DWORD(status.code)) : E_FAIL;
    });
}

std::u16string CVocabra::formatWithParams(std::u16string_view text, LONG count, const BSTR* params)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 == text.size())
            break; // a final "%" is dropped
        const char16_t next = text[++i];
        if (next >= u'1' && next <= u'9') {
            const LONG number = LONG(next - u'0');
            if (number <= count) {
                const BSTR param = params ? params[number - 1] : nullptr;
                if (param)
                    out += KvBstrView(param);
                else
                    out += u"(null)";
            }
        } else if (next == u'%') {
            out += u'%';
        } else {
            out += c;
            out += next;
        }
    }
    return out;
}
