/*
 * Hands out ids for live objects from a vector of slots and a free list, both held in one
 * function-local static. Register fills a slot, Release empties it and raises its generation, and
 * Resolve answers the object only while the generations match. After slot 5 is released, {5, 1}
 * resolves to null and the slot's next occupant gets {5, 2}.
 */
#include "platform/engine/object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<uint32_t> free;
    size_t live = 0;
};

Registry& Slots() {
    static Registry registry;
    return registry;
}

}  // namespace

ObjectId ObjectRegistry::Register(Object* object) {
    Registry& r = Slots();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = uint32_t(r.slots.size());
        r.slots.push_back({});
    }
    r.slots[index].object = object;
    ++r.live;
    return {index, r.slots[index].generation};
}

void ObjectRegistry::Release(ObjectId id) {
    Registry& r = Slots();
    if (id.index == 0 || id.index >= r.slots.size()) return;
    Slot& slot = r.slots[id.index];
    if (slot.generation != id.generation || slot.object == nullptr) return;
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;  // never hand out generation 0
    r.free.push_back(id.index);
    --r.live;
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    const Registry& r = Slots();
    if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

size_t ObjectRegistry::LiveCount() { return Slots().live; }

Object::Object() : id_(ObjectRegistry::Register(this)) {}
// Runs after the derived destructors, so a Ref still resolves to the object while they run.
Object::~Object() { ObjectRegistry::Release(id_); }

}  // namespace engine
