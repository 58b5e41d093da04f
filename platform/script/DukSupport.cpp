// Text conversions between UTF-16 and Duktape's CESU-8 strings, and the
// error object of a failed COM call.
#include "DukSupport_p.h"

#include <TextConv.h>

std::string kvCesu8FromUtf16(std::u16string_view text)
{
    std::string out;
    // Only a starting capacity: 10 units reserve 15 bytes, but 10 units from 0x800 up need 30 and
    // the string grows.
    out.reserve(text.size() + text.size() / 2);
    for (const char16_t unit : text) {
        const unsigned c = unit;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits give 3, the lower six give 0x29.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // surrogates too: one 3-byte sequence per UTF-16 unit keeps script lengths equal to BSTR lengths
            out.push_back(char(0xE0 | (c >> 12)));
            // The pair D83D DE00 (U+1F600) thus becomes six bytes, ED A0 BD ED B8 80, not the four
            // of UTF-8.
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string kvUtf16FromCesu8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Bytes past the end count as 0, so a sequence cut short reads nothing beyond the view: a
        // final lone E2 yields 0x2000, and adding its length of 3 ends the loop.
        auto cont = [&](std::size_t k) -> unsigned {
            return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) & 0x3Fu : 0u;
        };
        unsigned c;
        std::size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if (b < 0xE0) {
            c = ((b & 0x1Fu) << 6) | cont(1);
            len = 2;
        } else if (b < 0xF0) {
            c = ((b & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
            len = 3;
        } else {
            c = ((b & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            len = 4;
        }
        i += len;
        // F0 9F 98 80 decodes to 0x1F600; less 0x10000 that is 0xF600, which splits into D83D and
        // DE00. A surrogate stored as three bytes is below the limit and passes through as one
        // unit.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::u16string kvDukGetString16(duk_context* ctx, duk_idx_t idx)
{
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, idx, &length);
    // The explicit length keeps zero characters inside the string; a null pointer means the value
    // is not a string.
    return text ? kvUtf16FromCesu8(std::string_view(text, length)) : std::u16string();
}

void kvDukPushString16(duk_context* ctx, std::u16string_view text)
{
    const std::string bytes = kvCesu8FromUtf16(text);
    duk_push_lstring(ctx, bytes.data(), bytes.size());
}

void kvDukPushComError(duk_context* ctx, std::int32_t number, std::u16string_view description)
{
    const std::string text = kvCesu8FromUtf16(description);
    // The text goes in as an argument, not as the format, so a percent sign in it stays literal.
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", text.c_str());
    // defined, not assigned: an assignment would run setters script put on
    // Error.prototype or Object.prototype, here where no error may be thrown
    duk_push_string(ctx, "number");
    duk_push_int(ctx, number);
    // With key and value pushed, the error object is at -3. The call pops both, so the same index
    // fits the second property and the error ends on top of the stack.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
    duk_push_string(ctx, "description");
    duk_push_lstring(ctx, text.data(), text.size());
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
}
