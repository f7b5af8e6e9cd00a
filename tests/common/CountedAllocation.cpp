/*
 * Replaces the global operator new and delete with malloc and free, counting blocks and able to
 * fail one on request. The operators go through allocate and release, which touch the counters
 * only while an AllocationWatch has counting set; stop clears that flag but leaves the totals to
 * be read.
 */
#include "CountedAllocation.h"

#include <cstdlib>
#include <new>

namespace halvorin::test {
namespace {

bool counting = false;
long live = 0;
long count = 0;
long failAtAllocation = -1; // the index, counted while counting, that fails

void* allocate(std::size_t size)
{
    if (counting) {
        // The old value is compared, so failAt 0 fails the first allocation and -1 fails none. A
        // failed one is in count but not in live.
        if (count++ == failAtAllocation)
            return nullptr;
    }
    // malloc(0) may return null, which operator new would report as a failure.
    void* storage = std::malloc(size != 0 ? size : 1);
    if (storage != nullptr && counting)
        ++live;
    return storage;
}

void release(void* storage) noexcept
{
    // Freeing a block from before the watch counts too, so live is a net change and can go below
    // 0.
    if (storage != nullptr && counting)
        --live;
    std::free(storage);
}

} // namespace

long allocationCount()
{
    return count;
}

long liveAllocations()
{
    return live;
}

AllocationWatch::AllocationWatch(long failAt)
{
    live = 0;
    count = 0;
    failAtAllocation = failAt;
    counting = true;
}

void AllocationWatch::stop()
{
    counting = false;
    failAtAllocation = -1;
}

} // namespace halvorin::test

using halvorin::test::allocate;
using halvorin::test::release;

void* operator new(std::size_t size)
{
    if (void* storage = allocate(size))
        return storage;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* storage = allocate(size))
        return storage;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* storage) noexcept { release(storage); }
void operator delete[](void* storage) noexcept { release(storage); }
void operator delete(void* storage, std::size_t) noexcept { release(storage); }
void operator delete[](void* storage, std::size_t) noexcept { release(storage); }
void operator delete(void* storage, const std::nothrow_t&) noexcept { release(storage); }
void operator delete[](void* storage, const std::nothrow_t&) noexcept { release(storage); }
