/*
 * Gives the physics tests a fresh engine and world each, since gtest builds a new fixture object
 * for every test.
 */
#pragma once
// A bare engine with a physics world and helpers to make bodies, for the physics tests.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace physics_test {

class PhysicsTest : public testing::Test {
protected:
    // Declared before world, which is built from it; members are destroyed in reverse order, so
    // the world goes first.
    engine::Engine engine;
    physics::PhysicsWorld world{engine};

    // Calls the world directly and does not step the engine; 50 steps make one simulated second.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Simulate(0.02f);
    }

    engine::GameObject& Ground(float y = 0.0f, glm::vec3 size = {100.0f, 1.0f, 100.0f}) {
        engine::GameObject& g = engine::GameObject::Create("ground");
        // Lowers the centre by half the thickness, so y is the height of the top face: 0 with a
        // thickness of 1 puts the centre at -0.5.
        g.transform().SetPosition({0.0f, y - size.y * 0.5f, 0.0f});
        g.AddComponent<physics::BoxCollider>().SetSize(size);
        return g;
    }

    physics::Rigidbody& Box(const std::string& name, glm::vec3 position, float mass = 1.0f,
                            glm::vec3 size = glm::vec3(1.0f)) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition(position);
        o.AddComponent<physics::BoxCollider>().SetSize(size);
        auto& body = o.AddComponent<physics::Rigidbody>();
        body.SetMass(mass);
        return body;
    }
};

}  // namespace physics_test
