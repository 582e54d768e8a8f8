// The host's memory manager: handles that keep their size, and a process-wide count of live
// handles so that tests can prove nothing leaks.
#include "GSMemory.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// A handle points at the `data` member; the block's size travels with it. `capacity` is what
// `data` holds: a size class for blocks that go back to the cache below, else the size.
struct HandleBlock {
    char* data;
    GSSize size;
    std::size_t capacity;
};
static_assert(offsetof(HandleBlock, data) == 0);

HandleBlock* BlockOf(GSHandle handle)
{
    return reinterpret_cast<HandleBlock*>(handle);
}

// The thread-local state below is reached without a call into the dynamic linker: the library is
// loaded with the process, so its thread-local storage has a fixed place.
#define AREALIST_FIXED_TLS __attribute__((tls_model("initial-exec")))

// Set once the thread's heap is gone (handles freed by later destructors then go to free() and
// to the retired count); a trivially destructible flag stays readable until the thread ends.
AREALIST_FIXED_TLS thread_local bool heapGone = false;

// Under AddressSanitizer every handle goes back to free(): a reused block would hide an add-on's
// use of a handle it has disposed of, which is exactly what that build is there to catch.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool cacheOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool cacheOn = false;
#else
constexpr bool cacheOn = true;
#endif
#else
constexpr bool cacheOn = true;
#endif

// Freed handles up to 64 KiB are kept for the next ones of their size class (powers of two). The
// add-on reads the memo of every Arealist when a zone joins a TOP, and each memo is a handful of
// handles made and disposed of at once: through malloc, which searched and merged its free lists
// for every one of them, that was most of a zone's addition on a 60,000-zone building.
class BlockCache {
public:
    static constexpr std::size_t largest = 64 * 1024;
    static constexpr int classes = 13; // 16 bytes to 64 KiB
    static constexpr std::size_t kept = 64;

    static std::size_t ClassSize(std::size_t size, int& sizeClass)
    {
        const std::size_t classSize = std::max<std::size_t>(16, std::bit_ceil(size));
        sizeClass = std::countr_zero(classSize) - 4;
        return classSize;
    }
    HandleBlock* Take(int sizeClass)
    {
        std::vector<HandleBlock*>& free = blocks[sizeClass];
        if (free.empty())
            return nullptr;
        HandleBlock* block = free.back();
        free.pop_back();
        return block;
    }
    bool Keep(HandleBlock* block)
    {
        if (block->capacity > largest || block->capacity < 16 || (block->capacity & (block->capacity - 1)) != 0)
            return false;
        int sizeClass = 0;
        ClassSize(block->capacity, sizeClass);
        std::vector<HandleBlock*>& free = blocks[sizeClass];
        if (free.size() >= kept)
            return false;
        free.push_back(block);
        return true;
    }
    ~BlockCache()
    {
        for (std::vector<HandleBlock*>& free : blocks)
            for (HandleBlock* block : free) {
                std::free(block->data);
                std::free(block);
            }
    }

private:
    std::vector<HandleBlock*> blocks[classes];
};

// The live-handle count is kept per thread and summed when asked: one shared atomic counter cost a
// locked instruction for every handle made or freed, and the add-on makes and frees several for
// each memo it reads. A thread's count is written by that thread only (a handle freed on another
// thread than the one that made it leaves one count above and one below zero: the sum holds).
struct CountRegistry {
    std::mutex mutex;
    std::vector<const std::atomic<Int64>*> threads; // each running thread's count
    std::atomic<Int64> retired{0};                  // the counts of the threads that have ended
};

// Never destroyed: threads may end, and free handles, after static objects are gone.
CountRegistry& Registry()
{
    static CountRegistry* registry = new CountRegistry;
    return *registry;
}

class ThreadHeap {
public:
    ThreadHeap()
    {
        std::lock_guard lock(Registry().mutex);
        Registry().threads.push_back(&count);
    }
    ~ThreadHeap()
    {
        CountRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        registry.retired += count.load(std::memory_order_relaxed);
        std::erase(registry.threads, &count);
    }
    void Count(Int64 delta) { count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed); }

    BlockCache cache;

private:
    std::atomic<Int64> count{0}; // written by this thread only
};

// The thread's heap is reached through a plain pointer: a thread_local object with a constructor
// would be reached through a guard function on every handle. The owner below, touched once per
// thread, only makes sure the heap is given back when the thread ends.
AREALIST_FIXED_TLS thread_local ThreadHeap* threadHeap = nullptr;

struct ThreadHeapOwner {
    ThreadHeap* heap = nullptr;
    ~ThreadHeapOwner()
    {
        threadHeap = nullptr;
        heapGone = true;
        delete heap;
    }
};

[[gnu::noinline]] ThreadHeap* NewThreadHeap()
{
    if (heapGone)
        return nullptr;
    static thread_local ThreadHeapOwner owner;
    owner.heap = new ThreadHeap;
    threadHeap = owner.heap;
    return threadHeap;
}

// This thread's heap; nullptr once the thread is ending.
inline ThreadHeap* Heap()
{
    return threadHeap != nullptr ? threadHeap : NewThreadHeap();
}

// Counts a handle made (+1) or freed (-1) on this thread.
void CountHandle(ThreadHeap* heap, Int64 delta)
{
    if (heap != nullptr)
        heap->Count(delta);
    else
        Registry().retired += delta;
}

// A new block of `capacity` zeroed bytes; nullptr when memory runs out.
HandleBlock* NewBlock(std::size_t capacity)
{
    auto* block = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
    if (block == nullptr)
        return nullptr;
    block->data = static_cast<char*>(std::calloc(capacity, 1));
    if (block->data == nullptr) {
        std::free(block);
        return nullptr;
    }
    block->capacity = capacity;
    return block;
}

} // namespace

GSHandle BMhAllClear(GSSize size)
{
    if (size < 0)
        return nullptr;
    // Even an empty handle owns a block, so *handle is never null for a live handle.
    const std::size_t wanted = std::size_t(size > 0 ? size : 1);
    std::size_t capacity = wanted;
    HandleBlock* block = nullptr;
    ThreadHeap* heap = Heap();
    if (wanted <= BlockCache::largest) {
        int sizeClass = 0;
        capacity = BlockCache::ClassSize(wanted, sizeClass);
        block = cacheOn && heap != nullptr ? heap->cache.Take(sizeClass) : nullptr;
        if (block != nullptr)
            std::memset(block->data, 0, wanted);
    }
    if (block == nullptr && (block = NewBlock(capacity)) == nullptr)
        return nullptr;
    block->size = size;
    CountHandle(heap, +1);
    return &block->data;
}

GSSize BMhGetSize(GSHandle handle)
{
    return handle == nullptr ? 0 : BlockOf(handle)->size;
}

GSErrCode BMhReallocClear(GSHandle* handle, GSSize newSize)
{
    if (handle == nullptr || *handle == nullptr || newSize < 0)
        return ErrParam;
    HandleBlock* block = BlockOf(*handle);
    const std::size_t wanted = std::size_t(newSize > 0 ? newSize : 1);
    char* data = static_cast<char*>(std::realloc(block->data, wanted));
    if (data == nullptr)
        return ErrMemoryFull;
    if (newSize > block->size)
        std::memset(data + block->size, 0, std::size_t(newSize - block->size));
    block->data = data;
    block->size = newSize;
    block->capacity = wanted;
    return NoError;
}

void BMhKill(GSHandle* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    HandleBlock* block = BlockOf(*handle);
    ThreadHeap* heap = Heap();
    if (!cacheOn || heap == nullptr || !heap->cache.Keep(block)) {
        std::free(block->data);
        std::free(block);
    }
    CountHandle(heap, -1);
    *handle = nullptr;
}

GSPtr BMpAllClear(GSSize size)
{
    if (size < 0)
        return nullptr;
    return static_cast<GSPtr>(std::calloc(std::size_t(size > 0 ? size : 1), 1));
}

void BMpKill(GSPtr* pointer)
{
    if (pointer == nullptr)
        return;
    std::free(*pointer);
    *pointer = nullptr;
}

Int64 BMOutstandingHandles()
{
    CountRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    Int64 live = registry.retired.load();
    for (const std::atomic<Int64>* count : registry.threads)
        live += count->load(std::memory_order_relaxed);
    return live;
}
