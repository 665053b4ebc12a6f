#include "engine/core/Object.h"

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FB_ASAN 1
#endif
#ifdef FB_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace engine::detail {
namespace {

// Life tokens and objects live in slabs of 64 KiB, one list of slabs for each slot size, kept by the
// thread that makes them. A slab is aligned to its size, so that the slab of a slot given back is its
// address with the low bits cleared (and its header at a place that address gives), and it marks its free
// slots in a bitmap.
//
// A slot is always taken from the lowest slab with a free slot, at the lowest free place in it. Handing
// back the slot freed last (a list, as the allocator does) scatters a scene's objects after a few
// rounds of making and ending them, and a round through memory in no order costs more with every
// round. Lowest first, whatever order things end in, a scene that is emptied and filled again gets its
// memory back in address order, and the slots in use stay packed at the bottom.
//
// Slabs are kept for the life of the thread (a token outlives its object while Refs hold it); the
// store is plain data, which no exit order can free before the last Ref.
constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kGrain = 16;            // slot sizes are multiples of this, and slots so aligned
constexpr size_t kLargestPooled = 1024;  // larger objects go to the allocator
constexpr size_t kHeaderBytes = 576;     // the Slab record below, rounded up to a multiple of 64
constexpr size_t kMostSlots = (kSlabBytes - kHeaderBytes) / kGrain;
// Slabs aligned to 64 KiB would put every header in the same few sets of the caches, and making an
// object reads the header of a slab of each of its sizes: the header sits at one of eight places,
// chosen by the slab's address, the slots after it.
constexpr size_t kColours = 8;

size_t HeaderOffset(uintptr_t slabStart) {
    return (slabStart / kSlabBytes) % kColours * kHeaderBytes;
}
constexpr size_t kBitmapWords = (kMostSlots + 63) / 64;
static_assert(kBitmapWords <= 64, "one word says which bitmap words have a free slot");

struct Pool;

struct Slab {
    uint32_t slotSize;
    uint32_t slotCount;
    uint32_t freeCount;
    uint32_t index;     // in its pool's list
    uint64_t nonEmpty;  // bit w: free[w] has a free slot
    char* slots;
    Pool* pool;
    uint64_t free[kBitmapWords];  // a set bit is a free slot
};
static_assert(sizeof(Slab) <= kHeaderBytes);

// Finding the lowest free slot reads two words of bits, the pool's and the slab's, and no other slab.
struct Pool {
    Slab** slabs;
    uint64_t* open;  // bit i of word i / 64: slabs[i] has a free slot
    uint32_t count;
    uint32_t capacity;        // a multiple of 64
    uint32_t lowestOpenWord;  // no open slab in the words of `open` below
};

struct Store {
    Pool tokens;
    Pool objects[kLargestPooled / kGrain];  // the pool of size class c holds slots of (c + 1) * kGrain
};
thread_local Store store;

void MarkOpen(Pool& pool, uint32_t index) {
    pool.open[index / 64] |= uint64_t{1} << (index % 64);
    if (index / 64 < pool.lowestOpenWord) pool.lowestOpenWord = index / 64;
}

Slab* AddSlab(Pool& pool, size_t slotSize) {
    if (pool.count == pool.capacity) {
        const uint32_t capacity = pool.capacity == 0 ? 64 : 2 * pool.capacity;
        auto** slabs = static_cast<Slab**>(std::malloc(capacity * sizeof(Slab*)));
        auto* open = static_cast<uint64_t*>(std::calloc(capacity / 64, sizeof(uint64_t)));
        if (!slabs || !open) {
            std::free(slabs);
            std::free(open);
            throw std::bad_alloc();
        }
        if (pool.count > 0) {
            std::memcpy(slabs, pool.slabs, pool.count * sizeof(Slab*));
            std::memcpy(open, pool.open, pool.capacity / 64 * sizeof(uint64_t));
        }
        std::free(pool.slabs);
        std::free(pool.open);
        pool.slabs = slabs;
        pool.open = open;
        pool.capacity = capacity;
    }
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    const size_t offset = HeaderOffset(reinterpret_cast<uintptr_t>(memory));
    auto* slab = reinterpret_cast<Slab*>(static_cast<char*>(memory) + offset);
    slab->slotSize = static_cast<uint32_t>(slotSize);
    slab->slotCount = static_cast<uint32_t>((kSlabBytes - offset - kHeaderBytes) / slotSize);
    slab->freeCount = slab->slotCount;
    slab->nonEmpty = 0;
    slab->slots = reinterpret_cast<char*>(slab) + kHeaderBytes;
    slab->pool = &pool;
    std::memset(slab->free, 0, sizeof(slab->free));
    for (uint32_t i = 0; i < slab->slotCount; i += 64) {
        const uint32_t n = slab->slotCount - i;
        slab->free[i / 64] = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        slab->nonEmpty |= uint64_t{1} << (i / 64);
    }
#ifdef FB_ASAN
    ASAN_POISON_MEMORY_REGION(slab->slots, size_t{slab->slotCount} * slotSize);
#endif
    // The list is kept in address order (the allocator may hand out later slabs below earlier ones), so
    // that the lowest open slab in the list is the lowest in memory.
    uint32_t at = pool.count;
    while (at > 0 && reinterpret_cast<uintptr_t>(pool.slabs[at - 1]) > reinterpret_cast<uintptr_t>(slab))
        --at;
    std::memmove(pool.slabs + at + 1, pool.slabs + at, (pool.count - at) * sizeof(Slab*));
    pool.slabs[at] = slab;
    ++pool.count;
    for (uint32_t i = at; i < pool.count; ++i) {
        Slab* s = pool.slabs[i];
        s->index = i;
        const uint64_t bit = uint64_t{1} << (i % 64);
        if (s->freeCount > 0)
            pool.open[i / 64] |= bit;
        else
            pool.open[i / 64] &= ~bit;
    }
    if (at / 64 < pool.lowestOpenWord) pool.lowestOpenWord = at / 64;
    return slab;
}

void* Take(Pool& pool, size_t slotSize) {
    Slab* slab = nullptr;
    const uint32_t words = pool.capacity / 64;
    for (uint32_t w = pool.lowestOpenWord; w < words; ++w)
        if (pool.open[w] != 0) {
            pool.lowestOpenWord = w;
            slab = pool.slabs[size_t{w} * 64 + static_cast<size_t>(__builtin_ctzll(pool.open[w]))];
            break;
        }
    if (!slab) {
        pool.lowestOpenWord = words;
        slab = AddSlab(pool, slotSize);
    }
    const auto w = static_cast<uint32_t>(__builtin_ctzll(slab->nonEmpty));
    const uint64_t bits = slab->free[w];
    slab->free[w] = bits & (bits - 1);
    if (slab->free[w] == 0) slab->nonEmpty &= ~(uint64_t{1} << w);
    if (--slab->freeCount == 0) pool.open[slab->index / 64] &= ~(uint64_t{1} << (slab->index % 64));
    void* slot = slab->slots + (size_t{w} * 64 + static_cast<size_t>(__builtin_ctzll(bits))) * slotSize;
#ifdef FB_ASAN
    ASAN_UNPOISON_MEMORY_REGION(slot, slotSize);
#endif
    return slot;
}

void Give(void* slot) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(slot) & ~uintptr_t{kSlabBytes - 1};
    auto* slab = reinterpret_cast<Slab*>(start + HeaderOffset(start));
    const auto place = static_cast<uint32_t>(static_cast<char*>(slot) - slab->slots) / slab->slotSize;
    const uint32_t w = place / 64;
    slab->free[w] |= uint64_t{1} << (place % 64);
    slab->nonEmpty |= uint64_t{1} << w;
    if (slab->freeCount++ == 0) MarkOpen(*slab->pool, slab->index);
#ifdef FB_ASAN
    ASAN_POISON_MEMORY_REGION(slot, slab->slotSize);
#endif
}

}  // namespace

LifeToken* AcquireLifeToken(Object* target) {
    static_assert(sizeof(LifeToken) <= kGrain && alignof(LifeToken) <= kGrain);
    auto* token = static_cast<LifeToken*>(Take(store.tokens, kGrain));
    token->target = target;
    token->holders = 1;
    return token;
}

void RecycleLifeToken(LifeToken* token) {
    Give(token);
}

// Under AddressSanitizer objects come from the allocator as before: its quarantine finds a use of an
// object after its end, which a slot handed out again at once would hide, and its leak check sees
// every object. Tokens stay in their slabs (a freed one is poisoned until it is handed out again).
#ifdef FB_ASAN
constexpr bool kPoolObjects = false;
#else
constexpr bool kPoolObjects = true;
#endif

void* TakeObjectMemory(size_t size) {
    if (!kPoolObjects || size == 0 || size > kLargestPooled) return ::operator new(size);
    const size_t sizeClass = (size - 1) / kGrain;
    return Take(store.objects[sizeClass], (sizeClass + 1) * kGrain);
}

void GiveObjectMemory(void* memory, size_t size) noexcept {
    if (!memory) return;
    if (!kPoolObjects || size == 0 || size > kLargestPooled) {
        ::operator delete(memory);
        return;
    }
    Give(memory);
}

}  // namespace engine::detail
