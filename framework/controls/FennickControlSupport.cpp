// FennickControlSupport: see FennickControlSupport.h.
#include "FennickControlSupport.h"

#include <shared/OmnivellPaths.h>

#include <TextConv.h>
#include <gdi/CDC.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>

namespace KvFennick {

namespace {

// Limits one colour component to a byte. A negative one can arrive too, since the three characters
// read may include a sign: "-20" becomes 0.
int s_component(int value) { return std::clamp(value, 0, 255); }

} // namespace

LONG parseColor(std::string_view text)
{
    static const std::pair<const char*, COLORREF> kNames[] = {
        {"red", makeColorRef(255, 0, 0)},      {"blue", makeColorRef(0, 0, 255)},
        {"green", makeColorRef(0, 255, 0)},    {"black", makeColorRef(0, 0, 0)},
        {"white", makeColorRef(255, 255, 255)}, {"yellow", makeColorRef(255, 255, 0)},
        {"magenta", makeColorRef(255, 0, 255)}, {"cyan", makeColorRef(0, 255, 255)}};
    // CompareNoCase and sscanf work on zero-terminated text, which a string_view does not promise.
    const std::string copy(text);
    const CString word(copy.c_str());
    for (const auto& [name, color] : kNames)
        if (word.CompareNoCase(name) == 0)
            return LONG(color);
    int red = 0, green = 0, blue = 0;
    // All three numbers must convert. "RGB(255, 128, 0)" gives 255 + 128 * 256 = 33023, because %d
    // skips the blanks; the prefix itself must be in capitals.
    if (std::sscanf(copy.c_str(), "RGB(%3d,%3d,%3d)", &red, &green, &blue) == 3)
        return LONG(makeColorRef(s_component(red), s_component(green), s_component(blue)));
    unsigned hexRed = 0, hexGreen = 0, hexBlue = 0;
    // "#FF8000" gives 33023 as well. The short form "#FFF" converts only two fields (FF and F) and
    // falls through to black.
    if (std::sscanf(copy.c_str(), "#%2x%2x%2x", &hexRed, &hexGreen, &hexBlue) == 3)
        return LONG(makeColorRef(int(hexRed), int(hexGreen), int(hexBlue)));
    int digit = 0;
    // The result is a selector, not a colour: "-2" returns -2.
    if (std::sscanf(copy.c_str(), "-%1d", &digit) == 1)
        return -digit;
    return 0;
}

HRESULT resolveResourcePath(IDEngine* engine, std::u16string_view name, BSTR* out)
{
    if (!engine || !out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        if (name.empty())
            return S_FALSE;
        CComBSTR root;
        // Any answer but S_OK, failures included, counts as having no root path.
        if (engine->GetRootPath(&root) != S_OK)
            return S_FALSE;
        std::string path = KvBstrToUtf8(root);
        // The order matters: each append extends path in place, and the file test needs the
        // finished path.
        if (!AppendPath(path, "Resources") || !AppendPath(path, utf16ToUtf8(std::u16string(name))) ||
            !IsRegularFile(path))
            return S_FALSE;
        BSTR resolved = KvBstrFromUtf8(path);
        if (!resolved)
            return E_OUTOFMEMORY;
        // The old string goes only once the new one exists, so running out of memory leaves *out
        // intact. On entry *out must be null or a valid BSTR.
        SysFreeString(*out);
        *out = resolved;
        return S_OK;
    });
}

KvSimple::TextSize measureText(const QWidget* window, const QFont* font, const QString& text)
{
    if (!window || text.isEmpty())
        return {};
    return KvSimple::measureText(font ? *font : window->font(), text);
}

} // namespace KvFennick
