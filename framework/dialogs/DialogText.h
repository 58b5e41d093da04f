// DialogText: the dialog runtime's reading of text files whose encoding a
// byte-order mark gives (script files of a definition), and the reader of a
// script object's property by a dotted path. User-interface thread.
#pragma once

#include <com/Com.h>

#include <cstddef>
#include <string>

// The code page a leading byte-order mark names, with the mark's length: FF FE
// 1200, FE FF 1201 (both need more than one byte), 2B 2F 76 65000 (UTF-7), EF
// BB BF 65001 (both need more than two bytes); otherwise 0 bytes of mark and
// the ANSI code page (UTF-8 here).
UINT CodePageFromBom(const unsigned char* bytes, std::size_t length, std::size_t* markLength);
// The bytes after the mark decoded from that code page; E_POINTER for null
// arguments, E_FAIL (reported) for bytes the page cannot decode.
HRESULT DecodeTextBytes(const unsigned char* bytes, std::size_t length, BSTR* out);
// The whole file through DecodeTextBytes; E_FAIL when it cannot be read.
HRESULT ReadTextFile(const std::string& path, BSTR* out);

// Reads "a.b.c" from an object: a, then b of a, then c of b.
class DispatchPropertyReader {
public:
    explicit DispatchPropertyReader(IDispatch* object);
    // E_INVALIDARG without an object, E_POINTER for a null out,
    // DISP_E_BADVARTYPE when a part before the last is not an object.
    HRESULT Get(const std::u16string& path, VARIANT* out) const;

private:
    CComPtr<IDispatch> m_object;
    CComPtr<IDispatchEx> m_objectEx;
};
