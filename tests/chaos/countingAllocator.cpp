// Replaces the global operator new and delete for the chaos binary, so that a frame can be checked
// for allocations made by the plug-in and the process for allocations that pile up.
#include "tests/chaos/countingAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/host/simHost.h"

namespace chaos {
namespace {

// Each form of global new and delete below goes through allocate and release, which keep two
// tallies for the whole process, live blocks and their bytes, and two more for blocks taken while
// plug-in code is running. An allocation adds to the live tallies and its release takes the same
// amount off. The plug-in tallies only grow until resetPluginAllocations clears them; the live
// ones are never reset. Relaxed atomics are enough because each tally is read as a number by
// itself and orders no other memory.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> liveSize{0};  // as malloc_usable_size reports it, the same at both ends
std::atomic<std::uint64_t> byPlugin{0};
std::atomic<std::size_t> firstPluginSize{0};

void* allocate(std::size_t size, std::size_t alignment) {
    // operator new must give a non-null pointer even for zero bytes, and malloc(0) may return
    // null, which would pass for exhausted memory here.
    if (size == 0) {
        size = 1;
    }
    void* memory = nullptr;
    // malloc already suits alignments up to that of max_align_t. Above it the size is rounded up:
    // 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment.
        memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (memory == nullptr) {
        return nullptr;
    }
    live.fetch_add(1, std::memory_order_relaxed);
    // The usable size can exceed the request. It is counted because release gets only the pointer
    // and could not take the requested size off again.
    liveSize.fetch_add(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    if (sim::pluginCodeRunning()) {
        // fetch_add returns the earlier value, so only the allocation that moves the tally from 0
        // to 1 records its size.
        if (byPlugin.fetch_add(1, std::memory_order_relaxed) == 0) {
            firstPluginSize.store(size, std::memory_order_relaxed);
        }
    }
    return memory;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* memory = allocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void release(void* memory) noexcept {
    if (memory != nullptr) {
        live.fetch_sub(1, std::memory_order_relaxed);
        // The size has to be read before the free, since a freed block can no longer be asked.
        liveSize.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
        std::free(memory);
    }
}

}  // namespace

std::int64_t liveAllocations() { return live.load(std::memory_order_relaxed); }
std::int64_t liveBytes() { return liveSize.load(std::memory_order_relaxed); }
std::uint64_t pluginAllocations() { return byPlugin.load(std::memory_order_relaxed); }
std::size_t firstPluginAllocationSize() { return firstPluginSize.load(std::memory_order_relaxed); }
// The live tallies stay as they are, because blocks taken before the reset may still be freed
// after it.
void resetPluginAllocations() {
    byPlugin.store(0, std::memory_order_relaxed);
    firstPluginSize.store(0, std::memory_order_relaxed);
}

}  // namespace chaos

using chaos::allocate;
using chaos::allocateOrThrow;
using chaos::release;

namespace {
constexpr std::size_t plainAlignment = alignof(std::max_align_t);
std::size_t alignmentOf(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, plainAlignment); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, plainAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, plainAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, plainAlignment); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, alignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignmentOf(alignment));
}

// Blocks from malloc and from aligned_alloc both go back through free, so the delete forms can
// ignore size and alignment.
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release(memory); }
