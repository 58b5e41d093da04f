// Task memory over malloc, and the one process-wide IMalloc over it.
#include "ComMemory.h"

#include <malloc.h>
#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
void* CoTaskMemRealloc(void* memory, std::size_t size) { return std::realloc(memory, size ? size : 1); }
void CoTaskMemFree(void* memory) { std::free(memory); }

namespace {
class CTaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() noexcept override { return 1; }
    ULONG Release() noexcept override { return 1; }
    void* Alloc(std::size_t size) override { return CoTaskMemAlloc(size); }
    void* Realloc(void* memory, std::size_t size) override { return CoTaskMemRealloc(memory, size); }
    void Free(void* memory) override { CoTaskMemFree(memory); }
    std::size_t GetSize(void* memory) override { return memory ? malloc_usable_size(memory) : std::size_t(-1); }
    int DidAlloc(void*) override { return -1; } // unknown, as Windows answers for foreign blocks
    void HeapMinimize() override {}
};
} // namespace

HRESULT CoGetMalloc(DWORD, IMalloc** malloc)
{
    if (!malloc)
        return E_INVALIDARG;
    // lives for the process: handed out without counting, like the system allocator
    static CTaskAllocator s_allocator;
    *malloc = &s_allocator;
    return S_OK;
}
