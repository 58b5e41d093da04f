// DukSupport: what every native piece of the script engine needs around
// Duktape: the owning heap type, the value-stack balance check of debug builds,
// text between BSTRs and Duktape strings, and the guard that keeps C++ objects
// out of the way of Duktape's error jumps. Private to platform/script.
#pragma once

#include <Win32Error.h>

#include <duktape.h>

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

// Debian builds Duktape as C: an error leaves by longjmp and skips C++
// destructors. So a native function does its C++ work inside kvDukGuarded
// (a scope that catches everything and leaves an error object on the stack
// instead), and raises only after that scope is gone.

struct DukHeapDestroy {
    void operator()(duk_context* ctx) const noexcept
    {
        if (ctx)
            duk_destroy_heap(ctx);
    }
};
using DukHeap = std::unique_ptr<duk_context, DukHeapDestroy>;

// Aborts a debug build when the scope leaves the value stack with another
// height than it promised (`pushed` values more than it found).
class DukStackGuard {
public:
    explicit DukStackGuard(duk_context* ctx, duk_idx_t pushed = 0) : m_ctx(ctx), m_expected(duk_get_top(ctx) + pushed) {}
    ~DukStackGuard()
    {
#ifndef NDEBUG
        if (duk_get_top(m_ctx) != m_expected) {
            std::fprintf(stderr, "script engine: value stack unbalanced (%ld, expected %ld)\n",
                         long(duk_get_top(m_ctx)), long(m_expected));
            std::abort();
        }
#endif
    }
    DukStackGuard(const DukStackGuard&) = delete;
    DukStackGuard& operator=(const DukStackGuard&) = delete;

private:
    duk_context* m_ctx;
    duk_idx_t m_expected;
};

// Duktape strings hold CESU-8 (a surrogate is a 3-byte sequence of its own),
// so a BSTR keeps its UTF-16 length in script and lone surrogates survive the
// round trip; 4-byte sequences (pushed by C code) become surrogate pairs.
std::string kvCesu8FromUtf16(std::u16string_view text);
std::u16string kvUtf16FromCesu8(std::string_view bytes);

// The string at `idx` as UTF-16 (no coercion: non-strings give "").
std::u16string kvDukGetString16(duk_context* ctx, duk_idx_t idx);
void kvDukPushString16(duk_context* ctx, std::u16string_view text);

// Pushes an Error whose `message` and `description` are `description` and
// whose `number` is the HRESULT as a signed 32-bit value, as JScript has it.
void kvDukPushComError(duk_context* ctx, std::int32_t number, std::u16string_view description);

// Runs a call into host code (the site, a named item, any COM object the
// script reached) that must not throw: COM forbids it, but a C++ exception
// that escaped would unwind past the engine's value-stack and depth
// bookkeeping. An exception answers `failure` instead.
template <class Call>
HRESULT kvHostCall(Call&& call, HRESULT failure = E_UNEXPECTED) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// Runs `work` (returning the count of results it pushed, or -1 after pushing
// an error value) with every C++ exception caught; then, outside every C++
// scope, returns its results or throws its error. Use as the body of each
// native function: `return kvDukGuarded(ctx, [&] { ... });`.
template <class Work>
duk_ret_t kvDukGuarded(duk_context* ctx, Work&& work)
{
    duk_ret_t result;
    {
        try {
            result = work();
        } catch (...) {
            result = -1;
            duk_push_error_object(ctx, DUK_ERR_ERROR, "internal error in a native function");
        }
    }
    if (result < 0)
        return duk_throw(ctx);
    return result;
}
