#pragma once
// A data asset of which the game loads exactly one (the car table, the style, ...), found among
// the loaded assets on first use and kept for the life of the engine.

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"

template <class T>
class SingletonScriptableObject : public engine::DataAsset {
public:
    // Null when no asset of this type is loaded.
    static T* Instance() {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        T*& cached = e->template StaticState<Slot>().instance;
        if (!cached) cached = e->assets().template Find<T>();
        return cached;
    }

private:
    struct Slot {
        T* instance = nullptr;  // assets live as long as the engine that holds this slot
    };
};

// A data asset that can put itself back to its made-in-editor values.
class ResettableScriptableObject : public engine::DataAsset {
public:
    virtual void Reset() = 0;
};

// Resets its assets when created, so a development run starts from clean data.
class DataResetter : public engine::Component {
public:
    std::vector<ResettableScriptableObject*> resettableScriptableObjects;

    void Awake() override {
        for (ResettableScriptableObject* asset : resettableScriptableObjects) {
            if (asset) asset->Reset();
        }
    }
};

// Lets a value be shared by reference between a manager and the routines it starts.
template <class T>
class Wrapper {
public:
    T Value{};
};
