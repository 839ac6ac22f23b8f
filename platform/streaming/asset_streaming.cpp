/*
 * Hands out templates and instances by address, a set number of frames after they are asked for.
 * Request builds a StreamingRequest, keeps it in live_ and gives it to the engine; Advance waits
 * for the due frame, then Resolve maps the address to a template path, and that path to a
 * registered template, before reporting through Complete. A request that succeeds stays in live_
 * until Release, while a failed one is forgotten at once. Requests hold a bare pointer to the
 * service, so serviceAlive_ is tested before that pointer is used.
 */
#include "platform/streaming/asset_streaming.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace streaming {

using engine::Debug;

namespace {
const std::string kEmpty;
}

// ---- template -------------------------------------------------------------------------------

engine::GameObject* StreamedTemplate::Instantiate(engine::Transform* parent, glm::vec3 position,
                                                  glm::quat rotation) const {
    engine::Engine* engine = engine::Engine::Current();
    if (!registry_ || !engine) return nullptr;
    // Placed before its components wake, so Awake already sees where the copy stands.
    engine::Engine::ConstructionScope scope(*engine);
    engine::GameObject* made = registry_->Instantiate(path_, parent);
    if (made) made->transform().SetPositionAndRotation(position, rotation);
    return made;
}

engine::GameObject* StreamedTemplate::Instantiate(engine::Transform* parent) const {
    if (!registry_) return nullptr;
    return registry_->Instantiate(path_, parent);
}

// ---- handle ---------------------------------------------------------------------------------

bool AsyncOperationHandle::IsValid() const {
    // Valid means still held, not finished: a pending or failed request passes too, which is why
    // Template and Result test the status as well.
    return request_ && !request_->released_ && !request_->serviceAlive_.expired();
}

const std::string& AsyncOperationHandle::address() const { return request_ ? request_->address_ : kEmpty; }

const std::string& AsyncOperationHandle::error() const { return request_ ? request_->error_ : kEmpty; }

const StreamedTemplate* AsyncOperationHandle::Template() const {
    if (!IsValid() || request_->status_ != AsyncOperationStatus::Succeeded) return nullptr;
    return request_->template_.get();
}

engine::GameObject* AsyncOperationHandle::Result() const {
    if (!IsValid() || request_->status_ != AsyncOperationStatus::Succeeded) return nullptr;
    return request_->instance_.Get();
}

// ---- request --------------------------------------------------------------------------------

void StreamingRequest::Fail(const std::string& why) {
    status_ = AsyncOperationStatus::Failed;
    error_ = why;
    if (!released_) Debug::LogWarning("streaming: \"" + address_ + "\" failed: " + why);
    // service_ may be touched only while serviceAlive_ holds; Advance also comes here after the
    // service has gone.
    if (!serviceAlive_.expired()) {
        if (StreamingDiagnostics* d = service_->Diagnostics()) ++d->failed;
        service_->Forget(*this);
    }
    Complete(false);
}

// The order of the tests counts: the service is checked before anything reaches service_, and a
// released request ends on its next step instead of waiting for its frame.
void StreamingRequest::Advance() {
    if (isDone()) return;
    if (serviceAlive_.expired()) {
        Fail("the streaming service was shut down");
        return;
    }
    if (released_) {
        Fail("released before it completed");
        return;
    }
    // Asked for in frame 100 with 2 frames to wait, the request is due at 102: steps in 100 and
    // 101 show the fixed half-way value, and the one in 102 resolves.
    if (engine::Time::frameCount() < dueFrame_) {
        SetProgress(0.5f);
        return;
    }
    service_->Resolve(*this);
}

// ---- service --------------------------------------------------------------------------------

AssetStreaming::AssetStreaming(engine::Engine& engine) : engine_(engine) {}

AssetStreaming::~AssetStreaming() {
    // Requests still in flight see the service gone through `alive_` and fail on their next step.
    alive_.reset();
}

AssetStreaming* AssetStreaming::Current() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->GetSubsystem<AssetStreaming>() : nullptr;
}

void AssetStreaming::AddAddress(std::string address, std::string templatePath) {
    catalogue_[std::move(address)] = std::move(templatePath);
}

void AssetStreaming::Register(std::string address, engine::TemplateFactory factory) {
    engine_.templates().Register(address, std::move(factory));
    // The address doubles as the template path. The copy is made first because AddAddress needs
    // the text twice and the move gives one away.
    std::string path = address;
    AddAddress(std::move(address), std::move(path));
}

// Requests look the address up when they fall due, so this also makes those in flight fail; the
// template itself stays registered.
void AssetStreaming::RemoveAddress(std::string_view address) { catalogue_.erase(std::string(address)); }

// Makes the same two lookups as Resolve but leaves out the injected faults, so a request may still
// fail after a true answer.
bool AssetStreaming::CanResolve(std::string_view address) const {
    auto it = catalogue_.find(std::string(address));
    return it != catalogue_.end() && engine_.templates().Has(it->second);
}

// Values below 1 become 1. Requests already made keep the due frame they were given.
void AssetStreaming::SetAddressFrames(std::string address, int frames) {
    addressFrames_[std::move(address)] = frames < 1 ? 1 : frames;
}

// Tested in Resolve, so it reaches requests already in flight and stays until ClearFaults.
// failNext_ instead marks requests as they are made, and those stay marked after ClearFaults.
void AssetStreaming::FailAddress(std::string address) { failAddresses_.insert(std::move(address)); }

void AssetStreaming::ClearFaults() {
    failAddresses_.clear();
    failNext_ = 0;
}

AsyncOperationHandle AssetStreaming::LoadTemplateAsync(std::string address) {
    return Request(StreamingRequest::Kind::Load, std::move(address), nullptr);
}

AsyncOperationHandle AssetStreaming::InstantiateAsync(std::string address, engine::Transform* parent) {
    return Request(StreamingRequest::Kind::Instantiate, std::move(address), parent);
}

AsyncOperationHandle AssetStreaming::InstantiateAsync(std::string address, glm::vec3 position, glm::quat rotation,
                                                      engine::Transform* parent) {
    AsyncOperationHandle handle = Request(StreamingRequest::Kind::Instantiate, std::move(address), parent);
    // The placement is added after Request has passed the request to the engine, and it must be
    // set before Resolve reads it.
    handle.request_->hasPlacement_ = true;
    handle.request_->position_ = position;
    handle.request_->rotation_ = rotation;
    return handle;
}

AsyncOperationHandle AssetStreaming::Request(StreamingRequest::Kind kind, std::string address,
                                             engine::Transform* parent) {
    auto request = std::make_shared<StreamingRequest>();
    request->service_ = this;
    request->serviceAlive_ = alive_;
    request->kind_ = kind;
    request->parent_ = parent;
    // Remembers that a parent was given, so Resolve can tell one destroyed during the wait from
    // none at all, and fails instead of making the object without it.
    request->hasParent_ = parent != nullptr;
    auto delay = addressFrames_.find(address);
    const int frames = delay != addressFrames_.end() ? delay->second : completionFrames_;
    request->dueFrame_ = engine::Time::frameCount() + uint64_t(frames);
    if (failNext_ > 0) {
        --failNext_;
        request->injectedFailure_ = true;
    }
    request->address_ = std::move(address);
    if (StreamingDiagnostics* d = Diagnostics()) ++d->requested;
    live_.push_back(request);
    engine_.Track(request);
    return AsyncOperationHandle(std::move(request));
}

void AssetStreaming::Resolve(StreamingRequest& request) {
    if (request.injectedFailure_ || failAddresses_.count(request.address_) > 0) {
        request.Fail("failure injected for a test");
        return;
    }
    auto entry = catalogue_.find(request.address_);
    if (entry == catalogue_.end()) {
        request.Fail("not in the catalogue");
        return;
    }
    if (!engine_.templates().Has(entry->second)) {
        request.Fail("its template \"" + entry->second + "\" is not registered");
        return;
    }
    if (request.kind_ == StreamingRequest::Kind::Load) {
        auto t = std::make_unique<StreamedTemplate>();
        t->address_ = request.address_;
        t->path_ = entry->second;
        t->registry_ = &engine_.templates();
        request.template_ = std::move(t);
    } else {
        if (request.hasParent_ && !request.parent_) {
            request.Fail("its parent was destroyed");
            return;
        }
        engine::Ref<engine::GameObject> made;
        {
            // The scope closes before the request is marked as succeeded, so the components have
            // woken by the time Complete runs.
            engine::Engine::ConstructionScope scope(engine_);
            made = engine_.templates().Instantiate(entry->second, request.parent_.Get());
            if (made && request.hasPlacement_) {
                made->transform().SetPositionAndRotation(request.position_, request.rotation_);
            }
        }
        if (!made) {
            request.Fail("its template could not be made");
            return;
        }
        request.instance_ = made;
    }
    request.status_ = AsyncOperationStatus::Succeeded;
    if (StreamingDiagnostics* d = Diagnostics()) ++d->succeeded;
    request.Complete(true);
}

// Does nothing when the request is no longer listed, as when a released one later fails in
// Advance.
void AssetStreaming::Forget(const StreamingRequest& request) {
    std::erase_if(live_, [&](const std::shared_ptr<StreamingRequest>& r) { return r.get() == &request; });
}

bool AssetStreaming::Release(const AsyncOperationHandle& handle) {
    if (!handle.IsValid() || handle.request_->service_ != this) {
        Debug::LogWarning("streaming: release of a handle that is not valid (\"" + handle.address() + "\")");
        return false;
    }
    StreamingRequest& request = *handle.request_;
    // Marked first, so its handles are already invalid while the instance is torn down. A pending
    // request is not completed here: its next Advance sees the mark and fails it without a
    // warning.
    request.released_ = true;
    request.template_.reset();
    if (engine::GameObject* instance = request.instance_.Get()) engine_.Destroy(instance);
    request.instance_ = nullptr;
    if (StreamingDiagnostics* d = Diagnostics()) ++d->released;
    Forget(request);
    return true;
}

bool AssetStreaming::ReleaseInstance(const engine::GameObject* instance) {
    if (!instance) return false;
    for (const auto& r : live_) {
        // Release erases from live_, so the loop must not go on after it.
        if (r->instance_.Get() == instance) return Release(AsyncOperationHandle(r));
    }
    return false;
}

// Null until a collector has been created, and callers then skip counting, so earlier requests do
// not show in its numbers.
StreamingDiagnostics* AssetStreaming::Diagnostics() {
    engine::GameObject* object = diagnostics_.Get();
    return object ? object->GetComponent<StreamingDiagnostics>() : nullptr;
}

engine::GameObject* AssetStreaming::GetDiagnosticsCollector(bool create) {
    if (engine::GameObject* object = diagnostics_.Get()) return object;
    if (!create) return nullptr;
    engine::GameObject& object = engine::GameObject::Create(kDiagnosticsObjectName);
    object.AddComponent<StreamingDiagnostics>();
    engine_.DontDestroyOnLoad(object);
    diagnostics_ = object;
    return &object;
}

}  // namespace streaming
