#pragma once
// Loading the three models of a car: the drivable one of a run ("Cars/Track/<car>"), the
// showroom one of the garage ("Cars/Garage/<car>") and the small one on a loot card
// ("Cars/Card/<car>"). The resources loader finds the object template and lets the caller make
// copies; the streaming loader asks the streaming service to make the model itself.

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/data/car_properties.h"
#include "core/save/save_enums.h"
#include "platform/engine/async_operation.h"
#include "platform/engine/game_object.h"
#include "platform/streaming/asset_streaming.h"

// "Track", "Garage" or "Card": the folder of the model variant.
std::string_view ToString(CarPrefabType variant);

// "Cars/<variant>/<car>", such as "Cars/Card/MiniCooper".
std::string CarPrefabPath(CarsEnum car, CarPrefabType variant);

// A template load: completes on a later frame, succeeding when the template exists.
class CarPrefabRequest : public engine::AsyncOperation {
public:
    explicit CarPrefabRequest(std::string path);
    const std::string& path() const { return path_; }
    // A copy of the loaded template at a world pose under `parent` (null: a root of the active
    // scene); null, with a log line, when the load failed.
    engine::GameObject* Instantiate(engine::Transform* parent, glm::vec3 position, glm::quat rotation) const;
    void Advance() override;

private:
    std::string path_;
    uint64_t dueFrame_ = 0;
};

class VehicleLoaderResources {
public:
    // Starts loading at once; the caller waits for the request and makes the car from it. A car
    // without that template completes as failed, with a log line.
    static std::shared_ptr<CarPrefabRequest> LoadPrefab(CarsEnum car, CarPrefabType variant);
};

class VehicleLoaderStreaming {
public:
    // Asks the streaming service to make the model from its address; an invalid handle (logged)
    // when there is no service.
    static streaming::AsyncOperationHandle LoadPrefab(CarsEnum car, CarPrefabType variant);
};
