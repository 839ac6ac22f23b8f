/*
 * Runs the streaming service against a real engine, stepped one frame at a time, and checks what a
 * request's handle reports at each point. A request only records work: its status, template or
 * instance appear in a later engine step, so the tests compare the handle before and after
 * stepping. Releasing a handle gives up what it holds, which for an instantiation includes the
 * object in the scene. Failures are provoked through the service's own fault switches and read
 * back from the captured log. The last test lets a request outlive the service itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/streaming/asset_streaming.h"

using namespace streaming;
using engine::Engine;
using engine::GameObject;
using engine::LogCapture;

namespace {

// Notes the z position at the moment Awake runs, so a test can tell whether an object was placed
// before or after it woke. Had placement come later, the note would not show the requested z, such
// as 600.
class SegmentMark : public engine::Component {
public:
    int index = -1;
    float zSeenInAwake = -1.0f;
    void Awake() override { zSeenInAwake = transform().position().z; }
};

// Registers HillsMain_0, HillsMain_1 and HillsMain_2, each building a root marked with its own
// number and a Road child. The engine holds the service by pointer, so it is added once both exist
// and taken out again before either is destroyed.
class Streaming : public testing::Test {
protected:
    Streaming() : service(engine) {
        engine.AddSubsystem(&service);
        for (int i = 0; i < 3; ++i) {
            // The number is captured by value because the builder runs after this loop has ended.
            service.Register("Hills" + std::string("Main_") + std::to_string(i), [i](GameObject& root) {
                root.AddComponent<SegmentMark>().index = i;
                GameObject::Create("Road", &root.transform());
            });
        }
    }
    // This body runs before the members are destroyed, so the engine has let go of the service
    // while both are still whole.
    ~Streaming() override { engine.RemoveSubsystem(&service); }
    void Frame() { engine.Step(1.0f / 60.0f); }

    // Declared before the service, which is constructed from it and must be destroyed first.
    Engine engine;
    AssetStreaming service;
};

TEST_F(Streaming, ALoadCompletesOnALaterFrameAndItsTemplateMakesCopies) {
    AsyncOperationHandle handle = service.LoadTemplateAsync("HillsMain_1");
    EXPECT_TRUE(handle.IsValid());
    // Even a template that is already registered does not complete inside the call, so callers
    // must cope with a valid handle that has no template yet.
    EXPECT_FALSE(handle.IsDone());
    EXPECT_EQ(handle.Template(), nullptr);
    // A request counts as live while it is still pending, not only once it has succeeded.
    EXPECT_EQ(service.liveHandleCount(), 1);
    Frame();
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    const StreamedTemplate* t = handle.Template();
    ASSERT_NE(t, nullptr);
    GameObject& loader = GameObject::Create("Loader");
    GameObject* a = t->Instantiate(&loader.transform(), {0, 0, 300});
    GameObject* b = t->Instantiate(&loader.transform(), {0, 0, 600});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name, "HillsMain_1");
    EXPECT_EQ(a->GetComponent<SegmentMark>()->index, 1);
    EXPECT_FLOAT_EQ(b->transform().position().z, 600.0f);
    EXPECT_FLOAT_EQ(b->GetComponent<SegmentMark>()->zSeenInAwake, 600.0f);
    EXPECT_EQ(loader.transform().childCount(), 2);

    // Giving the template back leaves the copies: they belong to the scene now.
    EXPECT_TRUE(service.Release(handle));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Template(), nullptr);
    EXPECT_EQ(service.liveHandleCount(), 0);
    // A further frame gives any deferred destruction the chance to run, so the unchanged count
    // shows that the copies really survive.
    Frame();
    EXPECT_EQ(loader.transform().childCount(), 2);
}

TEST_F(Streaming, AnInstantiationIsDestroyedWhenItsHandleIsReleased) {
    GameObject& loader = GameObject::Create("Loader");
    AsyncOperationHandle handle =
        service.InstantiateAsync("HillsMain_2", {0, 5, 900}, glm::quat(1, 0, 0, 0), &loader.transform());
    Frame();
    GameObject* segment = handle.Result();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->transform().parent(), &loader.transform());
    EXPECT_FLOAT_EQ(segment->transform().position().y, 5.0f);
    EXPECT_FLOAT_EQ(segment->GetComponent<SegmentMark>()->zSeenInAwake, 900.0f);
    // The raw pointer must not be followed once the object is gone; this reference can still be
    // asked and then reads false.
    const engine::Ref<GameObject> alive(segment);

    const AsyncOperationHandle copy = handle;
    EXPECT_TRUE(service.Release(copy));
    EXPECT_FALSE(handle.IsValid());  // every copy of the handle goes with it
    // The object is checked only after a step, so the test does not require destruction to happen
    // inside Release.
    Frame();
    EXPECT_FALSE(alive);
    LogCapture log;
    // A second release is refused and logged instead of lowering the live count twice.
    EXPECT_FALSE(service.Release(handle));
    EXPECT_TRUE(log.Contains("not valid"));
    EXPECT_FALSE(service.Release(AsyncOperationHandle()));

    AsyncOperationHandle again = service.InstantiateAsync("HillsMain_0");
    Frame();
    ASSERT_NE(again.Result(), nullptr);
    // An instance can also be given back by its object alone. The loader was made directly in the
    // scene, so the service refuses it.
    EXPECT_TRUE(service.ReleaseInstance(again.Result()));
    EXPECT_FALSE(service.ReleaseInstance(&loader));
    EXPECT_EQ(service.liveHandleCount(), 0);
}

TEST_F(Streaming, OnlyAddressesOfItsOwnCatalogueResolve) {
    engine.templates().Register("HillsMain_9", [](GameObject&) {});  // a template, but no address
    service.AddAddress("HillsClouds_0", "Templates/NotThere");       // an address without a template
    // An address resolves only when it is in the catalogue and its template is registered. Each of
    // the first two has just one half.
    EXPECT_FALSE(service.CanResolve("HillsMain_9"));
    EXPECT_FALSE(service.CanResolve("HillsClouds_0"));
    EXPECT_TRUE(service.CanResolve("HillsMain_0"));
    LogCapture log;
    AsyncOperationHandle stray = service.InstantiateAsync("HillsMain_9");
    AsyncOperationHandle hollow = service.LoadTemplateAsync("HillsClouds_0");
    Frame();
    EXPECT_EQ(stray.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(stray.Result(), nullptr);
    EXPECT_EQ(stray.error(), "not in the catalogue");
    EXPECT_EQ(hollow.Status(), AsyncOperationStatus::Failed);
    EXPECT_TRUE(log.Contains("\"HillsClouds_0\" failed: its template \"Templates/NotThere\" is not registered"));
    EXPECT_EQ(GameObject::Find("HillsMain_9"), nullptr);
    // A failed request holds nothing; its handle can still be read and given back.
    EXPECT_EQ(service.liveHandleCount(), 0);
    EXPECT_TRUE(stray.IsValid());
    EXPECT_TRUE(service.Release(stray));
}

TEST_F(Streaming, InjectedFailuresAndDelays) {
    LogCapture log;
    // The count is used up by requests in order, whatever their address: the first two fail and
    // the third goes through.
    service.FailNextRequests(2);
    AsyncOperationHandle first = service.LoadTemplateAsync("HillsMain_0");
    AsyncOperationHandle second = service.LoadTemplateAsync("HillsMain_1");
    AsyncOperationHandle third = service.LoadTemplateAsync("HillsMain_2");
    service.FailAddress("HillsMain_1");
    AsyncOperationHandle blocked = service.InstantiateAsync("HillsMain_1");
    Frame();
    EXPECT_EQ(first.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(second.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(third.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(blocked.Status(), AsyncOperationStatus::Failed);
    // Two failures come from the count and one from the blocked address.
    EXPECT_EQ(log.Count("failure injected"), 3);

    // Without this HillsMain_1 would still be blocked and the slow request below would fail.
    service.ClearFaults();
    service.SetCompletionFrames(3);
    // An address's own delay replaces the general one: after three frames HillsMain_1 is done,
    // while HillsMain_2 needs all five.
    service.SetAddressFrames("HillsMain_2", 5);
    AsyncOperationHandle slow = service.InstantiateAsync("HillsMain_1");
    AsyncOperationHandle slower = service.InstantiateAsync("HillsMain_2");
    Frame();
    Frame();
    EXPECT_FALSE(slow.IsDone());
    EXPECT_GT(slow.PercentComplete(), 0.0f);
    Frame();
    EXPECT_EQ(slow.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_FALSE(slower.IsDone());
    Frame();
    Frame();
    EXPECT_EQ(slower.Status(), AsyncOperationStatus::Succeeded);
}

TEST_F(Streaming, ReleasingBeforeCompletionOrLosingTheParentMakesNothing) {
    AsyncOperationHandle early = service.InstantiateAsync("HillsMain_0");
    EXPECT_TRUE(service.Release(early));
    GameObject& loader = GameObject::Create("Loader");
    AsyncOperationHandle orphan = service.InstantiateAsync("HillsMain_1", &loader.transform());
    // The parent goes while the request is still pending, so completion has to notice that it is
    // gone rather than attach to it.
    engine.DestroyImmediate(&loader);
    LogCapture log;
    Frame();
    // A released request counts as done even though it made nothing.
    EXPECT_TRUE(early.IsDone());
    EXPECT_EQ(GameObject::Find("HillsMain_0"), nullptr);
    EXPECT_EQ(orphan.Status(), AsyncOperationStatus::Failed);
    EXPECT_TRUE(log.Contains("its parent was destroyed"));
    EXPECT_FALSE(log.Contains("HillsMain_0"));  // a release asked for is not a failure to report
    EXPECT_EQ(GameObject::Find("HillsMain_1"), nullptr);
    EXPECT_EQ(service.liveHandleCount(), 0);
}

// Waits for an instantiation inside a coroutine and notes how many frames that took. The service
// must be set before Fetch starts, as its first statement uses it.
class Fetcher : public engine::Component {
public:
    AssetStreaming* service = nullptr;
    int index = -1;
    int framesWaited = 0;
    engine::Routine Fetch() {
        AsyncOperationHandle handle = service->InstantiateAsync("HillsMain_2");
        const uint64_t start = engine::Time::frameCount();
        co_await handle.Task();
        framesWaited = int(engine::Time::frameCount() - start);
        // The result is null when the request failed, and the index then stays at -1.
        if (GameObject* made = handle.Result()) index = made->GetComponent<SegmentMark>()->index;
    }
};

TEST_F(Streaming, ARoutineWaitsForTheHandle) {
    GameObject& object = GameObject::Create("Fetcher");
    Fetcher& fetcher = object.AddComponent<Fetcher>();
    fetcher.service = &service;
    service.SetCompletionFrames(4);
    fetcher.StartCoroutine(fetcher.Fetch());
    // Six steps leave room beyond the four-frame delay, since the routine may resume a little
    // after the request completes.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(fetcher.index, 2);
    EXPECT_GE(fetcher.framesWaited, 4);
}

TEST_F(Streaming, TheDiagnosticsCollectorCountsAndComesBackAfterItIsDestroyed) {
    // Passing false only looks for the collector; the default call creates it when there is none.
    EXPECT_EQ(service.GetDiagnosticsCollector(false), nullptr);
    GameObject* collector = service.GetDiagnosticsCollector();
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->name, AssetStreaming::kDiagnosticsObjectName);
    EXPECT_EQ(service.GetDiagnosticsCollector(), collector);
    service.FailAddress("HillsMain_1");
    LogCapture log;
    AsyncOperationHandle good = service.LoadTemplateAsync("HillsMain_0");
    AsyncOperationHandle bad = service.LoadTemplateAsync("HillsMain_1");
    Frame();
    ASSERT_TRUE(service.Release(good));
    const auto* counts = collector->GetComponent<StreamingDiagnostics>();
    EXPECT_EQ(counts->requested, 2);
    EXPECT_EQ(counts->succeeded, 1);
    EXPECT_EQ(counts->failed, 1);
    EXPECT_EQ(counts->released, 1);
    // The counts live on the collector's component and go with it, so the old pointer must not be
    // read again and the fresh collector starts at 0 rather than 2.
    engine.DestroyImmediate(collector);
    GameObject* fresh = service.GetDiagnosticsCollector();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetComponent<StreamingDiagnostics>()->requested, 0);
}

// The service sits in an inner scope and is destroyed with its request still pending, while the
// engine and the handle live on.
TEST(StreamingShutdown, RequestsOutlivingTheServiceFailInsteadOfTouchingIt) {
    Engine engine;
    AsyncOperationHandle handle;
    {
        AssetStreaming service(engine);
        service.Register("HillsMain_0", [](GameObject&) {});
        handle = service.InstantiateAsync("HillsMain_0");
    }
    EXPECT_FALSE(handle.IsValid());
    LogCapture log;
    // The log is opened after the service has gone, so the failure is reported in this step, by a
    // completion that can no longer use the service.
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    EXPECT_TRUE(log.Contains("shut down"));
    EXPECT_EQ(GameObject::Find("HillsMain_0"), nullptr);
}

}  // namespace
