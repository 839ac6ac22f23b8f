#pragma once
// The asset-streaming service: object templates fetched by address in the background and
// released by handle, as track segments arrive and leave while the car drives.
//
// Addresses come from the service's own catalogue, each naming a template of the engine's
// registry (`engine::TemplateRegistry`); an address outside the catalogue fails, even when a
// template of that name exists. A request completes a set number of frames after it was made
// (one by default), on the main thread, when the engine advances its operations.
//
// Two kinds of request:
// - LoadTemplateAsync: the result is the template, from which the caller makes copies. Releasing
//   the handle gives the template back; copies already made are ordinary scene objects.
// - InstantiateAsync: the result is an object made from the template under a parent. Releasing
//   the handle destroys that object (at the end of the frame).
// A handle released before its request completed makes nothing. A failed request holds nothing;
// its handle stays readable (status Failed) and releasing it is allowed.
//
// For tests the service can fail an address, fail the next N requests, or delay completion.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/templates.h"

namespace streaming {

enum class AsyncOperationStatus { None, Succeeded, Failed };

class AssetStreaming;
class StreamingRequest;

// A template fetched by address. Valid while its handle is held.
class StreamedTemplate {
public:
    const std::string& address() const { return address_; }
    const std::string& templatePath() const { return path_; }
    // A copy of the template under `parent` at a world position and rotation; null (with a line
    // in the log) when the template cannot be made.
    engine::GameObject* Instantiate(engine::Transform* parent, glm::vec3 position,
                                    glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) const;
    engine::GameObject* Instantiate(engine::Transform* parent = nullptr) const;

private:
    friend class AssetStreaming;
    std::string address_;
    std::string path_;
    engine::TemplateRegistry* registry_ = nullptr;
};

// A request as the engine sees it: an operation that routines can wait for.
class StreamingRequest : public engine::AsyncOperation {
public:
    void Advance() override;

private:
    friend class AssetStreaming;
    friend class AsyncOperationHandle;

    enum class Kind { Load, Instantiate };

    void Fail(const std::string& why);

    AssetStreaming* service_ = nullptr;
    std::weak_ptr<int> serviceAlive_;
    Kind kind_ = Kind::Load;
    std::string address_;
    uint64_t dueFrame_ = 0;
    bool injectedFailure_ = false;
    bool released_ = false;
    engine::Ref<engine::Transform> parent_;
    bool hasParent_ = false;
    bool hasPlacement_ = false;
    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<StreamedTemplate> template_;
    engine::Ref<engine::GameObject> instance_;
    AsyncOperationStatus status_ = AsyncOperationStatus::None;
    std::string error_;
};

// What a request hands back. Copies refer to the same request. A default handle is invalid.
class AsyncOperationHandle {
public:
    AsyncOperationHandle() = default;

    // Made by a service that still exists, and not released.
    bool IsValid() const;
    bool IsDone() const { return request_ && request_->isDone(); }
    AsyncOperationStatus Status() const { return request_ ? request_->status_ : AsyncOperationStatus::None; }
    float PercentComplete() const { return request_ ? request_->progress() : 0.0f; }
    const std::string& address() const;
    // Why the request failed; empty otherwise.
    const std::string& error() const;
    // The template of a completed load; null otherwise and after release.
    const StreamedTemplate* Template() const;
    // The object of a completed instantiation; null otherwise, after release, and once destroyed.
    engine::GameObject* Result() const;
    // For `co_await handle.Task();` in a routine.
    std::shared_ptr<engine::AsyncOperation> Task() const { return request_; }

    bool operator==(const AsyncOperationHandle& other) const { return request_ == other.request_; }

private:
    friend class AssetStreaming;
    explicit AsyncOperationHandle(std::shared_ptr<StreamingRequest> request) : request_(std::move(request)) {}
    std::shared_ptr<StreamingRequest> request_;
};

// Counts of what the service did since the collector was made; the track loader throws it away
// after each fetch, and it is made again on the next request for it.
class StreamingDiagnostics : public engine::Component {
public:
    int requested = 0;
    int succeeded = 0;
    int failed = 0;
    int released = 0;
};

class AssetStreaming : public engine::Subsystem {
public:
    static constexpr const char* kDiagnosticsObjectName = "StreamingDiagnostics";

    explicit AssetStreaming(engine::Engine& engine);
    ~AssetStreaming() override;
    AssetStreaming(const AssetStreaming&) = delete;
    AssetStreaming& operator=(const AssetStreaming&) = delete;

    // The service of the current engine, or null.
    static AssetStreaming* Current();

    // Catalogue. AddAddress maps an address onto a template path of the engine's registry;
    // Register also registers the factory there, under the address itself.
    void AddAddress(std::string address, std::string templatePath);
    void Register(std::string address, engine::TemplateFactory factory);
    void RemoveAddress(std::string_view address);
    // In the catalogue and backed by a registered template.
    bool CanResolve(std::string_view address) const;
    size_t catalogueSize() const { return catalogue_.size(); }

    AsyncOperationHandle LoadTemplateAsync(std::string address);
    AsyncOperationHandle InstantiateAsync(std::string address, engine::Transform* parent = nullptr);
    AsyncOperationHandle InstantiateAsync(std::string address, glm::vec3 position, glm::quat rotation,
                                          engine::Transform* parent = nullptr);
    // Gives back what the handle holds (destroying an instantiated object) and invalidates every
    // copy of the handle. False, with a warning, for a handle that is not valid.
    bool Release(const AsyncOperationHandle& handle);
    // Releases the instantiation that made `instance`; false when no live handle made it.
    bool ReleaseInstance(const engine::GameObject* instance);

    // Handles that hold or will hold something: made, not failed, not released.
    int liveHandleCount() const { return int(live_.size()); }

    // Frames from a request to its completion, at least 1.
    void SetCompletionFrames(int frames) { completionFrames_ = frames < 1 ? 1 : frames; }
    // A different delay for one address.
    void SetAddressFrames(std::string address, int frames);
    // Requests for this address fail until ClearFaults.
    void FailAddress(std::string address);
    // The next `count` requests fail, whatever their address.
    void FailNextRequests(int count) { failNext_ = count < 0 ? 0 : count; }
    void ClearFaults();

    // The diagnostics object, made when missing and `create` is set.
    engine::GameObject* GetDiagnosticsCollector(bool create = true);

private:
    friend class StreamingRequest;

    AsyncOperationHandle Request(StreamingRequest::Kind kind, std::string address, engine::Transform* parent);
    void Resolve(StreamingRequest& request);
    void Forget(const StreamingRequest& request);
    StreamingDiagnostics* Diagnostics();

    engine::Engine& engine_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unordered_map<std::string, std::string> catalogue_;
    std::unordered_map<std::string, int> addressFrames_;
    std::unordered_set<std::string> failAddresses_;
    int failNext_ = 0;
    int completionFrames_ = 1;
    std::vector<std::shared_ptr<StreamingRequest>> live_;
    engine::Ref<engine::GameObject> diagnostics_;
};

}  // namespace streaming
