/*
 * Turns Bullet's contact manifolds into one record per touching pair of colliders and reports each
 * to both sides. GatherContacts fills current, records and contacts from the step just taken;
 * DispatchContacts compares current with previous, the pairs of the step before, to choose between
 * enter, stay and exit, so it has to follow GatherContacts once per step. Pairs are keyed by
 * packed object id, smaller first, so a pair keeps its key whichever way round Bullet lists it.
 * Records hold their colliders as Refs, looked up again around each callback because a callback
 * may destroy either one.
 */
#include "platform/physics/physics_world.h"

// Contacts: after each step the touching pairs are gathered from Bullet's manifolds, one record
// per pair of colliders with its points side by side, and handed to both sides as enter, stay
// and exit callbacks.

#include <utility>

#include "platform/engine/engine.h"
#include "platform/physics/world_impl.h"

namespace physics {

using namespace detail;

namespace {

// Contacts closer than this count as touching for collision callbacks (metres).
constexpr float kContactOffset = 0.01f;

// Sends to the collider's object and, when different, to the object of its body.
template <class Fn>
void SendToSide(engine::Engine& engine, Collider& c, const char* what, Fn&& fn) {
    // The first send may destroy the collider or its body, so both are held as Refs taken
    // beforehand; c is not touched again once alive is empty.
    const engine::Ref<Collider> alive(c);
    Rigidbody* body = c.attachedRigidbody();
    const engine::Ref<engine::GameObject> bodyObject(body ? &body->gameObject() : nullptr);
    engine.SendToComponents(c.gameObject(), what, fn);
    if (!alive) return;
    if (auto* bo = bodyObject.Get(); bo && bo != &c.gameObject()) engine.SendToComponents(*bo, what, fn);
}

}  // namespace

void WorldImpl::GatherContacts() {
    current.clear();
    records.clear();
    tagged.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = dispatcher->getManifoldByIndexInternal(m);
        const int n = man->getNumContacts();
        if (n == 0) continue;
        const ObjectTag* t0 = TagOf(man->getBody0());
        const ObjectTag* t1 = TagOf(man->getBody1());
        if (!t0 || !t1) continue;
        const bool trigger = IsTrigger(*t0) || IsTrigger(*t1);
        for (int i = 0; i < n; ++i) {
            const btManifoldPoint& pt = man->getContactPoint(i);
            const float sep = float(pt.getDistance());
            // Triggers need actual touch or overlap, while solid pairs count up to kContactOffset
            // apart: at a separation of 0.005 a solid pair is recorded and a trigger pair is not.
            if (trigger ? sep > 0.0f : sep > kContactOffset) continue;
            Collider* c0 = ColliderOf(*t0, pt.m_index0);
            Collider* c1 = ColliderOf(*t1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            glm::vec3 normalOn0 = ToGlm(pt.m_normalWorldOnB);
            // The normal points from the second collider toward the first, so swapping the two
            // must also flip it.
            if (Pack(c0->id()) > Pack(c1->id())) {
                std::swap(c0, c1);
                normalOn0 = -normalOn0;
            }
            const PairKey key{Pack(c0->id()), Pack(c1->id())};
            // records.size() is the index a new record is about to get; a pair already met,
            // through an earlier point or another manifold, keeps its old index.
            auto [it, added] = current.try_emplace(key, records.size());
            if (added) {
                PairRecord r;
                r.a = c0;
                r.b = c1;
                r.trigger = trigger;
                records.push_back(r);
            }
            if (trigger) continue;
            PairRecord& r = records[it->second];
            r.impulseOnA += normalOn0 * float(pt.getAppliedImpulse());
            ++r.contactCount;
            tagged.push_back({it->second, RawContact{ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5),
                                                     normalOn0, sep}});
        }
    }
    // Each pair's points side by side, in the order they were found.
    size_t offset = 0;
    // contactCount is zeroed here to serve as the write cursor of the copy below: for pairs with 2
    // and 3 points the ranges start at 0 and 2, and the counts climb back to 2 and 3.
    for (PairRecord& r : records) {
        r.firstContact = offset;
        offset += r.contactCount;
        r.contactCount = 0;
    }
    contacts.resize(offset);
    for (const auto& [index, contact] : tagged) {
        PairRecord& r = records[index];
        contacts[r.firstContact + r.contactCount++] = contact;
    }
    for (PairRecord& r : records) {
        Collider* a = r.a.Get();
        Collider* b = r.b.Get();
        Rigidbody* ba = a ? a->attachedRigidbody() : nullptr;
        Rigidbody* bb = b ? b->attachedRigidbody() : nullptr;
        // Reads preVelocity because the solver has already changed the body's current velocity in
        // answer to the contact. Colliders without a body, and bodies with no entry, count as
        // still.
        auto vel = [&](Rigidbody* body) {
            if (!body || !body->data_) return glm::vec3(0.0f);
            auto it = preVelocity.find(body->data_->body.get());
            return it != preVelocity.end() ? it->second : glm::vec3(0.0f);
        };
        r.relativeVelocityOfA = vel(bb) - vel(ba);
    }
}

void WorldImpl::DispatchContacts(engine::Engine& engine) {
    exits.clear();
    // A pair that touches in steps 1 and 2 but not in 3 gets enter, stay, exit. The exit is sent
    // with the record of step 2, since step 3 has none.
    for (auto& [key, rec] : previous) {
        if (!current.count(key)) exits.push_back(rec);
    }
    // Snapshot this step's pairs: callbacks may add or destroy anything.
    events.clear();
    for (const auto& [key, index] : current) events.emplace_back(records[index], previous.count(key) != 0);
    points = contacts;
    previous.clear();
    for (const auto& [key, index] : current) previous.emplace(key, records[index]);

    auto deliver = [&](const PairRecord& r, int phase) {  // 0 enter, 1 stay, 2 exit
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? r.a.Get() : r.b.Get();
            Collider* other = side == 0 ? r.b.Get() : r.a.Get();
            // Ends the whole pair, not just this side: if a callback on a's side destroys either
            // collider, b's side hears nothing.
            if (!self || !other) return;
            if (r.trigger) {
                const char* what = phase == 0 ? "OnTriggerEnter" : phase == 1 ? "OnTriggerStay" : "OnTriggerExit";
                SendToSide(engine, *self, what, [&](engine::Component& c) {
                    if (Collider* o = side == 0 ? r.b.Get() : r.a.Get()) {
                        if (phase == 0)
                            c.OnTriggerEnter(*o);
                        else if (phase == 1)
                            c.OnTriggerStay(*o);
                        else
                            c.OnTriggerExit(*o);
                    }
                });
                continue;
            }
            Collision& col = scratch;
            col.contacts.clear();
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            const float sign = side == 0 ? 1.0f : -1.0f;
            col.impulse = r.impulseOnA * sign;
            col.relativeVelocity = r.relativeVelocityOfA * sign;
            // An exit carries no points: its firstContact is an index into the earlier step's
            // contacts, while points now holds this step's.
            if (phase != 2) {
                for (size_t k = 0; k < r.contactCount; ++k) {
                    const RawContact& p = points[r.firstContact + k];
                    col.contacts.push_back(ContactPoint{p.point, p.normalOnA * sign, p.separation, self, other});
                }
            }
            const char* what = phase == 0 ? "OnCollisionEnter" : phase == 1 ? "OnCollisionStay" : "OnCollisionExit";
            SendToSide(engine, *self, what, [&](engine::Component& c) {
                if (!r.a || !r.b) return;
                if (phase == 0)
                    c.OnCollisionEnter(col);
                else if (phase == 1)
                    c.OnCollisionStay(col);
                else
                    c.OnCollisionExit(col);
            });
        }
    };
    for (const auto& [rec, stayed] : events) deliver(rec, stayed ? 1 : 0);
    for (const PairRecord& rec : exits) deliver(rec, 2);
}

}  // namespace physics
