// prefetchForRead: asks the processor for the cache line at an address ahead
// of its use. Loops over long lists of objects spread over the heap (100,000
// records, cache nodes) wait on memory for most of their time; fetching the
// object a few steps ahead overlaps those waits. Never faults: a hint only.
#pragma once

inline void prefetchForRead(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    // an asm statement, as GCC 12 drops __builtin_prefetch in some loops
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}
