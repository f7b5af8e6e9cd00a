#pragma once

// Replacements of the global allocation functions (CountedAllocation.cpp),
// for test executables that export them so that a plug-in library loaded into
// the process allocates through them too: they count what is live and can
// fail one chosen allocation.

namespace halvorin::test {

// Allocations made, and those still live, since the last AllocationWatch
// began; counted only while one is active.
long allocationCount();
long liveAllocations();

// Counts, and fails the allocation numbered failAt (from 0), between
// construction and stop().
class AllocationWatch {
public:
    explicit AllocationWatch(long failAt = -1);
    ~AllocationWatch() { stop(); }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    void stop();
};

} // namespace halvorin::test
