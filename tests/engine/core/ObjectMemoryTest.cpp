// Where objects and their life tokens live: slots of the thread's slabs, reused lowest address first
// whatever order things end in, with Refs that outlive their target still reading as empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Small : Object {
    int value = 0;
};
struct Large : Object {
    char bytes[3000] = {};  // above the largest slot: the allocator's
};
struct alignas(64) Aligned : Object {
    float lanes[16] = {};
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kObjectsPooled = false;  // the sanitizer's allocator keeps objects (Object.cpp)
#else
constexpr bool kObjectsPooled = true;
#endif
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool kObjectsPooled = false;
#else
constexpr bool kObjectsPooled = true;
#endif

// The orders in which a batch is ended: oldest first, newest first, and scattered.
enum class Order { OldestFirst, NewestFirst, Scattered };

std::vector<size_t> EndOrder(Order order, size_t n) {
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i)
        idx[i] = i;
    if (order == Order::NewestFirst) std::reverse(idx.begin(), idx.end());
    if (order == Order::Scattered)
        for (size_t i = 0; i < n; ++i)
            std::swap(idx[i], idx[(i * 7919 + 13) % n]);
    return idx;
}

// Ends half of a batch in `order` and makes as many again: each new one must take the lowest slot
// free at the time (so they come in rising order), and none may go past the slots just freed while
// those are free. `address` reads the slot of an object: its token, or the object itself.
template <class Address>
void ExpectLowestFirst(Order order, Address address) {
    constexpr size_t kBatch = 3000;  // several slabs of tokens
    std::vector<std::unique_ptr<Small>> batch(kBatch);
    for (auto& o : batch)
        o = std::make_unique<Small>();
    std::vector<uintptr_t> freed;
    for (size_t i : EndOrder(order, kBatch)) {
        if (i % 2 != 0) continue;
        freed.push_back(address(*batch[i]));
        batch[i].reset();
    }
    const uintptr_t highestFreed = *std::max_element(freed.begin(), freed.end());
    std::vector<std::unique_ptr<Small>> again(freed.size());
    uintptr_t previous = 0;
    for (auto& o : again) {
        o = std::make_unique<Small>();
        const uintptr_t at = address(*o);
        EXPECT_GT(at, previous) << "a slot was not the lowest free one";
        EXPECT_LE(at, highestFreed) << "fresh memory taken while freed slots were left";
        previous = at;
    }
}

TEST(ObjectMemoryTest, LifeTokensAreReusedLowestFirst) {
    for (Order order : {Order::OldestFirst, Order::NewestFirst, Order::Scattered}) {
        SCOPED_TRACE(static_cast<int>(order));
        ExpectLowestFirst(order, [](const Object& o) { return o.InstanceId(); });
    }
}

TEST(ObjectMemoryTest, ObjectsAreReusedLowestFirst) {
    if (!kObjectsPooled) GTEST_SKIP() << "objects come from the sanitizer's allocator";
    for (Order order : {Order::OldestFirst, Order::NewestFirst, Order::Scattered}) {
        SCOPED_TRACE(static_cast<int>(order));
        ExpectLowestFirst(order, [](const Object& o) { return reinterpret_cast<uintptr_t>(&o); });
    }
}

// A token held by a Ref is not handed out again when its object ends, even when the object's own slot
// is: the Ref reads as empty, and the next object has a token of its own.
TEST(ObjectMemoryTest, RefsOutliveTheirTargetsSlot) {
    auto first = std::make_unique<Small>();
    Ref<Small> ref(first.get());
    const uintptr_t token = first->InstanceId();
    first.reset();
    EXPECT_FALSE(ref);
    std::vector<std::unique_ptr<Small>> next;
    for (int i = 0; i < 100; ++i) {
        next.push_back(std::make_unique<Small>());
        EXPECT_NE(next.back()->InstanceId(), token);
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
}

// Objects of every size and alignment are usable and apart from each other: slots of one size, the
// allocator's beyond the largest slot, its aligned form for over-aligned types.
TEST(ObjectMemoryTest, SizesAndAlignments) {
    struct Case {
        const char* name;
        std::function<Object*()> make;
        size_t size;
        size_t align;
    };
    const Case cases[] = {
        {"small", [] { return new Small; }, sizeof(Small), alignof(Small)},
        {"larger than a slot", [] { return new Large; }, sizeof(Large), alignof(Large)},
        {"over-aligned", [] { return new Aligned; }, sizeof(Aligned), alignof(Aligned)},
        {"a scene object's component", [] { return new Transform; }, sizeof(Transform), alignof(Transform)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Object>> made;
        for (int i = 0; i < 500; ++i) {
            made.emplace_back(c.make());
            const auto at = reinterpret_cast<uintptr_t>(made.back().get());
            EXPECT_EQ(at % c.align, 0u);
        }
        std::vector<uintptr_t> starts;
        for (const auto& o : made)
            starts.push_back(reinterpret_cast<uintptr_t>(o.get()));
        std::sort(starts.begin(), starts.end());
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - starts[i - 1], c.size) << "two objects overlap";
    }
}

// A scene emptied and filled again gets its objects in the order of their addresses, whichever order
// the last round ended them in. (The first round takes fresh memory, which may lie anywhere.)
TEST(ObjectMemoryTest, RefilledSceneIsInAddressOrder) {
    if (!kObjectsPooled) GTEST_SKIP() << "objects come from the sanitizer's allocator";
    Engine engine;
    Scene& scene = engine.scene();
    std::vector<SceneObject*> objects(2000);  // several slabs
    for (auto& o : objects)
        o = scene.CreateObject("o");
    for (SceneObject* o : objects)
        scene.DestroyImmediate(o);
    for (Order order : {Order::OldestFirst, Order::NewestFirst, Order::Scattered}) {
        SCOPED_TRACE(static_cast<int>(order));
        for (auto& o : objects)
            o = scene.CreateObject("o");
        for (size_t i = 1; i < objects.size(); ++i)
            EXPECT_LT(reinterpret_cast<uintptr_t>(objects[i - 1]), reinterpret_cast<uintptr_t>(objects[i]));
        for (size_t i : EndOrder(order, objects.size()))
            scene.DestroyImmediate(objects[i]);
        ASSERT_EQ(scene.objectCount(), 0u);
    }
}

}  // namespace
