// ComMemory: task memory (CoTaskMemAlloc is malloc) and the IMalloc face of it.
// Memory handed across COM interfaces (strings from IEnumString, StringFromCLSID,
// shell item lists) is freed with CoTaskMemFree by whoever receives it. Any thread.
#pragma once

#include "ComTypes.h"

KV_EXPORT void* CoTaskMemAlloc(std::size_t size);
KV_EXPORT void* CoTaskMemRealloc(void* memory, std::size_t size);
KV_EXPORT void CoTaskMemFree(void* memory);

KV_DEFINE_IID(IMalloc, "00000002-0000-0000-C000-000000000046")
struct IMalloc : IUnknown {
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* Realloc(void* memory, std::size_t size) = 0;
    virtual void Free(void* memory) = 0;
    // The usable size of the block (at least what was asked), -1 for null.
    virtual std::size_t GetSize(void* memory) = 0;
    virtual int DidAlloc(void* memory) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

// The process-wide task allocator; it is not reference counted (AddRef/Release are no-ops).
KV_EXPORT HRESULT CoGetMalloc(DWORD context, IMalloc** malloc);
