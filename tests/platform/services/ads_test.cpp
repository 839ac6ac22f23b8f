/*
 * Checks how ads are loaded, shown and paid for, first with a desktop client that runs on timers
 * and then with a fake that answers on command. The desktop tests own an engine whose frames pump
 * a ServiceQueue, so loads and countdowns advance only when frames are run, and Watcher counts the
 * events an ad raises. The fake tests pump the queue by hand, which lets them look at the state
 * just before an answer is delivered.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/fake_ads.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;

// An engine with the service queue as its subsystem: frames of fixed real time.
struct AdsWorld {
    engine::Engine engine;
    ServiceQueue queue;
    AdsWorld() { engine.AddSubsystem(&queue); }
    // Detaches the queue while both members still exist. Members die in reverse order, queue
    // before engine, so without this the engine would be left with a pointer to a destroyed queue.
    ~AdsWorld() { engine.RemoveSubsystem(&queue); }
    // Tests that wait for an answer run at least one frame more than the configured time needs,
    // such as 4 frames (0.4 s) for a 0.3 s load, so rounding in the summed steps cannot make it
    // late.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
};

// The handlers capture this, so a Watcher has to stay at one address for as long as the ad it
// watches can raise events.
struct Watcher {
    int loaded = 0, failed = 0, earned = 0, closed = 0;
    void Watch(RewardedAd& ad) {
        ad.OnLoaded.Add([this] { ++loaded; });
        ad.OnFailedToLoad.Add([this](const std::string&) { ++failed; });
        ad.OnEarnedReward.Add([this](RewardedAd&, const AdReward&) { ++earned; });
        ad.OnClosed.Add([this] { ++closed; });
    }
};

DesktopAdConfig Quick() {
    DesktopAdConfig c;
    c.initSeconds = 0.2f;
    c.loadSeconds = 0.3f;
    c.rewardedSeconds = 2.0f;
    c.interstitialSeconds = 1.0f;
    return c;
}

AdRequest NonPersonalised() {
    AdRequest r;
    r.testDevices = {"dev-box"};
    r.extras["npa"] = "1";
    r.childDirected = true;
    return r;
}

TEST(DesktopAds, RewardedAdWatchedToTheEndPaysOnceWhileTheGamePauses) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    AdsWorld world;
    DesktopAdClient client(world.queue, dir.path(), Quick());
    bool ready = false;
    client.Initialize(true, [&] { ready = true; });
    world.Frames(3);
    ASSERT_TRUE(ready);

    auto ad = client.CreateRewardedAd("rewarded-unit");
    Watcher w;
    w.Watch(*ad);
    ad->Load(NonPersonalised());
    EXPECT_FALSE(ad->IsLoaded());
    world.Frames(4);
    ASSERT_EQ(w.loaded, 1);
    ASSERT_TRUE(ad->IsLoaded());

    // A scale of 0.7, not the usual 1, tells restoring the earlier value apart from resetting it.
    // The countdown must also run on unscaled time, since the scale is 0 while the panel is up.
    world.engine.time().timeScale = 0.7f;
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded());
    ASSERT_TRUE(client.panel().visible);
    EXPECT_TRUE(client.panel().rewarded);
    EXPECT_FLOAT_EQ(world.engine.time().timeScale, 0.0f);
    world.Frames(10);  // 1 s of the 2 s countdown
    EXPECT_EQ(w.earned, 0);
    EXPECT_NEAR(client.panel().secondsLeft, 1.0f, 1e-3f);
    // 10 + 11 frames make 2.1 s, just past the 2 s countdown, so the reward and the close both
    // fall in this stretch.
    world.Frames(11);
    EXPECT_EQ(w.earned, 1);
    EXPECT_EQ(w.closed, 1);
    EXPECT_FALSE(client.panel().visible);
    EXPECT_FLOAT_EQ(world.engine.time().timeScale, 0.7f);
    world.Frames(30);
    EXPECT_EQ(w.earned, 1);
}

TEST(DesktopAds, ClosingARewardedAdEarlyPaysNothing) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    AdsWorld world;
    DesktopAdClient client(world.queue, dir.path(), Quick());
    auto ad = client.CreateRewardedAd("rewarded-unit");
    Watcher w;
    w.Watch(*ad);
    ad->Load(NonPersonalised());
    world.Frames(4);
    ad->Show();
    world.Frames(5);
    client.ClosePanel();
    EXPECT_FALSE(client.panel().visible);
    EXPECT_FLOAT_EQ(world.engine.time().timeScale, 1.0f);
    // Another 4 s go well past the 2 s countdown, so a timer left running after the close would
    // pay out here.
    world.Frames(40);
    EXPECT_EQ(w.earned, 0);
    EXPECT_EQ(w.closed, 1);
}

TEST(DesktopAds, FillRateDecidesAndEveryRequestIsLogged) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    AdsWorld world;
    DesktopAdConfig none = Quick();
    none.fillRate = 0.0f;
    DesktopAdClient client(world.queue, dir.path(), none);
    auto ad = client.CreateRewardedAd("rewarded-unit");
    Watcher w;
    w.Watch(*ad);
    ad->Load(NonPersonalised());
    auto inter = client.CreateInterstitialAd("between-runs");
    inter->Load(NonPersonalised());
    world.Frames(4);
    EXPECT_EQ(w.failed, 1);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(inter->IsLoaded());
    ad->Show();  // not loaded: nothing opens
    EXPECT_FALSE(client.panel().visible);

    EXPECT_TRUE(log.Contains("rewarded request for unit \"rewarded-unit\" (npa 1, child-directed, 1 test devices)"));
    auto lines = engine::ReadFile(dir / "ad_requests.jsonl");
    ASSERT_TRUE(lines);
    EXPECT_EQ(std::count(lines->begin(), lines->end(), '\n'), 2);
    EXPECT_NE(lines->find("\"kind\":\"interstitial\""), std::string::npos);
    EXPECT_NE(lines->find("\"npa\":\"1\""), std::string::npos);
}

TEST(DesktopAds, AHalfFilledRunIsTheSameForTheSameSeed) {
    auto run = [] {
        engine::LogCapture log;
        testing_support::TempDir dir;
        AdsWorld world;
        DesktopAdConfig half = Quick();
        half.fillRate = 0.5f;
        half.seed = 42;
        DesktopAdClient client(world.queue, dir.path(), half);
        std::string pattern;
        for (int i = 0; i < 16; ++i) {
            auto ad = client.CreateInterstitialAd("u");
            ad->Load({});
            world.Frames(4);
            pattern += ad->IsLoaded() ? '1' : '0';
        }
        return pattern;
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
    // A pattern of all 1s or all 0s would also repeat, so both answers must occur for the match to
    // say anything about the seed.
    EXPECT_NE(first.find('1'), std::string::npos);
    EXPECT_NE(first.find('0'), std::string::npos);
}

TEST(DesktopAds, AnAdDroppedBeforeItsAnswerHearsNothing) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    AdsWorld world;
    DesktopAdClient client(world.queue, dir.path(), Quick());
    auto ad = client.CreateRewardedAd("u");
    ad->Load({});
    // The load is still pending here. The later ad uses the same unit name, so it also shows that
    // it hears one answer, its own, and not the one meant for this ad.
    ad.reset();
    world.Frames(5);  // the answer for the dropped ad must go nowhere (the sanitiser build checks)
    auto next = client.CreateRewardedAd("u");
    Watcher w;
    w.Watch(*next);
    next->Load({});
    world.Frames(5);
    EXPECT_EQ(w.loaded, 1);
}

TEST(FakeAds, AnswersOnlyOnCommandAndThroughThePump) {
    ServiceQueue queue;
    FakeAdClient client(queue);
    bool ready = false;
    client.Initialize(true, [&] { ready = true; });
    EXPECT_TRUE(client.pauseWhileShowing());
    client.AnswerInitialized();
    EXPECT_FALSE(ready);
    queue.Pump(0.0f);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(client.IsInitialized());

    auto ad = client.CreateRewardedAd("r");
    Watcher w;
    w.Watch(*ad);
    ad->Load(NonPersonalised());
    EXPECT_EQ(client.log().Count("RewardedLoad"), 1);
    EXPECT_EQ(client.log().calls().back(), "RewardedLoad r npa=1 child-directed");
    client.rewarded(0)->AnswerLoaded();
    queue.Pump(0.0f);
    EXPECT_TRUE(ad->IsLoaded());
    ad->Show();
    EXPECT_TRUE(client.rewarded(0)->showing());
    client.rewarded(0)->AnswerClosed();
    queue.Pump(0.0f);
    EXPECT_EQ(w.closed, 1);
    EXPECT_EQ(w.earned, 0);
}

TEST(FakeAds, EarnedRewardCanArriveFromAnotherThread) {
    ServiceQueue queue;
    FakeAdClient client(queue);
    auto ad = client.CreateRewardedAd("r");
    std::thread::id handlerThread;
    AdReward got;
    ad->OnEarnedReward.Add([&](RewardedAd&, const AdReward& r) {
        handlerThread = std::this_thread::get_id();
        got = r;
    });
    // No Pump follows, so the handler must already have run on the other thread when this call
    // returns. A default thread::id names no thread, which is how the checks tell that it ran at
    // all.
    client.rewarded(0)->AnswerEarned({"coins", 5.0}, AnswerThread::Other);
    EXPECT_NE(handlerThread, std::thread::id());
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(got.type, "coins");
    EXPECT_EQ(got.amount, 5.0);

    // Without the thread argument the reward goes through the queue, and the handler runs on the
    // thread that pumps.
    client.rewarded(0)->AnswerEarned({"coins", 1.0});
    queue.Pump(0.0f);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

}  // namespace
