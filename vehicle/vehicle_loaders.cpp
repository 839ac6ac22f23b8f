/*
 * Builds the template path of a car model and loads it in one of two ways. The resources loader
 * returns a request that is handed to the engine and completes through Advance; the caller then
 * makes copies with Instantiate. The streaming loader gives the same path to the streaming service
 * and returns its handle.
 */
#include "vehicle/vehicle_loaders.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

std::string_view ToString(CarPrefabType variant) {
    switch (variant) {
        case CarPrefabType::Garage: return "Garage";
        case CarPrefabType::Track: return "Track";
        case CarPrefabType::Card: return "Card";
    }
    // A value that matches no case falls back to the track model's folder.
    return "Track";
}

std::string CarPrefabPath(CarsEnum car, CarPrefabType variant) {
    return "Cars/" + std::string(ToString(variant)) + "/" + std::string(ToString(car));
}

CarPrefabRequest::CarPrefabRequest(std::string path) : path_(std::move(path)) {
    engine::Engine* e = engine::Engine::Current();
    // A request made in frame 120 is due in frame 121, so it never completes in the frame that
    // made it, even if the template is already there.
    dueFrame_ = e ? e->time().frameCount + 1 : 0;
}

void CarPrefabRequest::Advance() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) return Complete(false);
    if (e->time().frameCount < dueFrame_) return;
    SetProgress(1.0f);
    if (!e->templates().Has(path_)) {
        engine::Debug::LogError("car loader: no car template \"" + path_ + "\"");
        return Complete(false);
    }
    Complete(true);
}

engine::GameObject* CarPrefabRequest::Instantiate(engine::Transform* parent, glm::vec3 position,
                                                  glm::quat rotation) const {
    engine::Engine* e = engine::Engine::Current();
    // A request still waiting has not succeeded either, so calling this before completion also
    // logs and returns null.
    if (!e || !succeeded()) {
        engine::Debug::LogError("car loader: \"" + path_ + "\" was not loaded; no car made");
        return nullptr;
    }
    engine::GameObject* car = e->templates().Instantiate(path_, parent);
    if (car) car->transform().SetPositionAndRotation(position, rotation);
    return car;
}

std::shared_ptr<CarPrefabRequest> VehicleLoaderResources::LoadPrefab(CarsEnum car, CarPrefabType variant) {
    auto request = std::make_shared<CarPrefabRequest>(CarPrefabPath(car, variant));
    if (engine::Engine* e = engine::Engine::Current()) e->Track(request);
    return request;
}

streaming::AsyncOperationHandle VehicleLoaderStreaming::LoadPrefab(CarsEnum car, CarPrefabType variant) {
    streaming::AssetStreaming* service = streaming::AssetStreaming::Current();
    if (!service) {
        engine::Debug::LogError("car loader: no streaming service for " + CarPrefabPath(car, variant));
        return {};
    }
    return service->InstantiateAsync(CarPrefabPath(car, variant));
}
