#include "engine/core/Object.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine::detail {
namespace {

// Tokens are carved from blocks of a few thousand, next to each other in the order objects are made,
// and a token given back is the next one handed out: a scene that makes and ends objects by the
// hundred thousand does not go to the allocator for each one. The tokens given back are listed in an
// array rather than chained through themselves, so that taking one reads no token, and the ones
// next in line are fetched ahead. Blocks and list are kept for the life of the thread (a token
// outlives its object while Refs hold it); the store is plain data, which no exit order can free
// before the last Ref.
constexpr size_t kTokensPerBlock = 4096;
constexpr size_t kFetchAhead = 8;

struct TokenBlock {
    TokenBlock* previous;
    LifeToken tokens[kTokensPerBlock];
};

struct TokenStore {
    TokenBlock* blocks = nullptr;
    size_t usedInBlock = kTokensPerBlock;
    LifeToken** kept = nullptr;  // given back; the last is handed out first
    size_t keptCount = 0;
    size_t keptCapacity = 0;
};
thread_local TokenStore store;

}  // namespace

LifeToken* AcquireLifeToken(Object* target) {
    LifeToken* token;
    if (store.keptCount > 0) {
        token = store.kept[--store.keptCount];
        if (store.keptCount >= kFetchAhead) __builtin_prefetch(store.kept[store.keptCount - kFetchAhead], 1);
    } else {
        if (store.usedInBlock == kTokensPerBlock) {
            store.blocks = new TokenBlock{store.blocks, {}};
            store.usedInBlock = 0;
        }
        token = &store.blocks->tokens[store.usedInBlock++];
    }
    token->target = target;
    token->holders = 1;
    return token;
}

void RecycleLifeToken(LifeToken* token) {
    if (store.keptCount == store.keptCapacity) {
        const size_t capacity = std::max<size_t>(1024, 2 * store.keptCapacity);
        auto** grown = new LifeToken*[capacity];
        if (store.keptCount > 0) std::memcpy(grown, store.kept, store.keptCount * sizeof(LifeToken*));
        delete[] store.kept;
        store.kept = grown;
        store.keptCapacity = capacity;
    }
    store.kept[store.keptCount++] = token;
}

}  // namespace engine::detail
