// What a desktop player sees of the stand-in services, drawn under Xvfb with Mesa's software GL:
// the advert panel over the whole screen with its title, countdown and close button (which
// closes it), and a notification's banner across the top. With TW_SCREENSHOT_OUT set to a
// folder, the pictures are written there as PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "content/service_overlay.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/service_queue.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "services/ads/advert_panel_view.h"
#include "services/notifications/notification_banner_view.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::Picture;

constexpr engine::Color kWhite{1, 1, 1, 1};

// Builds the overlay over the desktop services and a real GL screen. Two clocks are at work:
// engine steps drive the panels and the queue, while now_ decides when a notification is due and
// moves only when a test moves it.
class ServiceOverlayPicture : public testing_support::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the setup would go on with no display.
        if (IsSkipped() || HasFatalFailure()) return;
        engine::EngineConfig config;
        config.dataFolder = folder_.path();
        engine_ = std::make_unique<engine::Engine>(config);
        engine_->SetActiveScene(&engine_->CreateScene("MainScene"));
        engine_->AddSubsystem(&queue_);
        ui_ = std::make_unique<ui::UISystem>(*engine_);
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        ASSERT_TRUE(screen_.Open(*engine_, *ui_, &error, testing_support::Drawing::CapturesOnly)) << error;
        ads_ = std::make_unique<services::DesktopAdClient>(queue_, folder_.path());
        notes_ = std::make_unique<services::DesktopNotifications>(queue_, folder_.path(), [this] { return now_; });
        {
            engine::Engine::ConstructionScope scope(*engine_);
            overlay_ = content::BuildServiceOverlay();
        }
        // The views get their services before the first step, so they are connected by the time
        // they first update.
        overlay_.advert->client = ads_.get();
        overlay_.banner->notifications = notes_.get();
        engine_->Step(1.0f / 60.0f);
    }

    // Goes from the outside in: the screen was opened on the engine and the UI, and the UI was
    // built on the engine. The engine is null when SetUp was skipped. The ad client and
    // notifications are left to the fixture's destructor, so the overlay's components are gone
    // before the services they point to.
    void TearDown() override {
        screen_.Close();
        if (engine_) engine_->RemoveSubsystem(&queue_);
        ui_.reset();
        engine_.reset();
    }

    // Returns the screen area of the first object with this name in the active scene. A missing
    // object fails the test and gives an empty rectangle, so the caller can carry on without a
    // null pointer.
    ui::Rect RectOf(const char* name) {
        engine::GameObject* found = nullptr;
        engine_->ActiveScene()->ForEachObject([&](engine::GameObject& o) {
            if (!found && o.name == name) found = &o;
        });
        EXPECT_NE(found, nullptr) << name;
        return found ? found->GetComponent<ui::RectTransform>()->ScreenRect() : ui::Rect{};
    }

    testing_support::TempDir folder_;
    services::ServiceQueue queue_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ui::UISystem> ui_;
    testing_support::GlScreen screen_;
    std::unique_ptr<services::DesktopAdClient> ads_;
    std::unique_ptr<services::DesktopNotifications> notes_;
    // An arbitrary fixed start, about 57 years after the clock's epoch, so due times don't depend
    // on the day of the run.
    services::Clock::time_point now_ = services::Clock::time_point{} + std::chrono::hours(500000);
    content::ServiceOverlay overlay_;
};

TEST_F(ServiceOverlayPicture, TheAdvertCoversTheScreenCountsDownAndClosesByItsButton) {
    bool ready = false;
    ads_->Initialize(true, [&] { ready = true; });
    // Readiness and loading are both reported later, not from within the call, so the engine has
    // to run before each is checked.
    engine_->StepSeconds(1.0f);
    ASSERT_TRUE(ready);
    auto interstitial = ads_->CreateInterstitialAd("between-runs");
    bool closed = false;
    interstitial->OnClosed.Add([&] { closed = true; });
    interstitial->Load({});
    engine_->StepSeconds(1.5f);
    ASSERT_TRUE(interstitial->IsLoaded());
    interstitial->Show();
    engine_->StepSeconds(1.0f);  // the game stands still; the countdown runs on
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    const Picture pic = screen_.Capture("TW_SCREENSHOT_OUT", "advert.png");
    const ui::Text* countdown = overlay_.advert->countdown.Get();
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->text(), "4");

    // A dark backdrop everywhere but where the words and the button are.
    const engine::Color backdrop = pic.At({60, 60});
    EXPECT_LT(std::max({backdrop.r, backdrop.g, backdrop.b}), 0.15f);
    const ui::Rect screen{0, 0, float(testing_support::kScreenWidth), float(testing_support::kScreenHeight)};
    // At least 80 percent of the screen must match the sample; the rest is left for the words and
    // the button.
    EXPECT_GT(pic.Count(screen, backdrop, 0.03f), int(screen.width * screen.height * 0.8f));
    EXPECT_GT(pic.Count(RectOf("AdvertTitle"), kWhite, 0.05f), 400);
    EXPECT_GT(pic.Count(RectOf("AdvertCountdown"), kWhite, 0.05f), 100);
    const ui::Rect close = RectOf(AdvertPanelView::kCloseButton);
    // A third of the button's area is enough, which leaves room for whatever is drawn on its face.
    EXPECT_GT(pic.Count(close, {0.85f, 0.85f, 0.88f, 1}, 0.08f), int(close.width * close.height) / 3);

    // Press and release at the same point make a click. The two frames after it let the click and
    // the close it causes go through before the checks.
    ui_->InjectPointerDown(close.center());
    ui_->InjectPointerUp(close.center());
    engine_->Step(1.0f / 60.0f);
    engine_->Step(1.0f / 60.0f);
    EXPECT_TRUE(closed);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    const Picture after = screen_.Capture();
    // The same shade that filled over 80 percent must now fill under 1 percent, which shows the
    // panel is gone and not merely marked closed.
    EXPECT_LT(after.Count(screen, backdrop, 0.03f), int(screen.width * screen.height * 0.01f));
}

TEST_F(ServiceOverlayPicture, ANotificationShowsItsBannerAcrossTheTopForFourSeconds) {
    // No NotificationManager runs here to register the channel, so the test does it before
    // scheduling on that id.
    notes_->RegisterChannel(
        {"channel_id", "Default Channel", "Generic notifications", services::NotificationImportance::Low});
    services::Notification note;
    note.text = "Your box is ready";
    note.fireTime = now_ + std::chrono::seconds(1);
    ASSERT_NE(notes_->Schedule(note, "channel_id"), 0);
    engine_->Step(1.0f / 60.0f);
    // The banner object exists even while hidden, so its area can be measured now and reused for
    // all three pictures.
    const ui::Rect banner = RectOf("NotificationBanner");
    EXPECT_LT(screen_.Capture().Count(banner, kWhite, 0.05f), 10) << "nothing before it is due";
    // Two seconds on is one past the due time; the engine steps that follow deliver the
    // notification and show the banner.
    now_ += std::chrono::seconds(2);
    engine_->StepSeconds(0.5f);
    const Picture pic = screen_.Capture("TW_SCREENSHOT_OUT", "notification_banner.png");
    // Screen y grows upwards, so a lower edge above 80 percent of the height means the top.
    EXPECT_GT(banner.y, testing_support::kScreenHeight * 0.8f) << "at the top";
    EXPECT_GT(pic.Count(banner, {0.12f, 0.13f, 0.16f, 1}, 0.06f), int(banner.width * banner.height) / 2);
    EXPECT_GT(pic.Count(RectOf("NotificationBannerText"), kWhite, 0.05f), 150);
    // 0.5 + 3.6 makes 4.1 seconds of engine time, just over the banner's four; now_ stays put, so
    // it isn't what ends the banner.
    engine_->StepSeconds(3.6f);
    EXPECT_LT(screen_.Capture().Count(banner, kWhite, 0.05f), 10) << "gone after its four seconds";
}

}  // namespace
