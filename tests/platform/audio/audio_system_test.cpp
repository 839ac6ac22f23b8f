/*
 * Drives the audio system against a backend that records calls in place of making sound, so tests
 * can read which voices started, which stopped and at what gain. The fixture loads one small bank,
 * and tests create instances or one-shots from its paths, change them, and call Update to advance
 * time and pass the new state to the backend. Time moves only by the seconds given to Update, or
 * by engine steps where the system is added as a subsystem. Expected values come from the
 * durations, fades, ranges and distances in the bank text.
 */
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace audio {
namespace {

using Calls = NullAudioBackend::CallKind;

// A small bank that shows each rule: a loop with a fade and two parameters (one that seeks),
// a short one-shot, a positional sound, and buses three deep.
constexpr const char* kBank = R"({
  "version": 1,
  "buses": [ {"path": "bus:/Music"}, {"path": "bus:/SFX"}, {"path": "bus:/SFX/LootBox"} ],
  "events": [
    { "path": "event:/Loop", "bus": "bus:/SFX", "loop": true, "fadeOut": 0.5,
      "parameters": [ {"name": "P", "min": 0, "max": 10, "default": 2},
                      {"name": "S", "min": -1, "max": 1, "default": 0, "seekSpeed": 1} ],
      "layers": [ {"kind": "tone", "frequency": 100, "pitch": {"parameter": "P", "from": 1, "to": 2}} ] },
    { "path": "event:/Shot", "bus": "bus:/SFX", "duration": 0.3, "layers": [ {"kind": "noise", "frequency": 800} ] },
    { "path": "event:/Pos", "duration": 5, "positional": true, "minDistance": 1, "maxDistance": 11,
      "layers": [ {"kind": "tone", "frequency": 300} ] },
    { "path": "event:/Box/Music", "bus": "bus:/SFX/LootBox", "loop": true, "fadeOut": 1, "volume": 0.5,
      "layers": [ {"kind": "tone", "frequency": 200} ] },
    { "path": "event:/Music", "bus": "bus:/Music", "loop": true, "layers": [ {"kind": "tone", "frequency": 220} ] }
  ]
})";

class AudioSystemTest : public testing::Test {
protected:
    AudioSystemTest() {
        auto owned = std::make_unique<NullAudioBackend>();
        // The system takes ownership of the backend in the next line, so this plain pointer is
        // good only while the system lives.
        backend = owned.get();
        audio = std::make_unique<AudioSystem>(std::move(owned));
        // EXPECT is used because a fatal ASSERT returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(audio->LoadBank(kBank));
    }

    // The gain the backend was last given for the voice of `path` (-1 when none plays).
    float HeardGain(std::string_view path) const {
        // More than one live voice also gives -1, as there would be no single gain to report.
        auto voices = backend->LiveVoices(path);
        return voices.size() == 1 ? backend->FindVoice(voices[0])->state.gain : -1.0f;
    }

    // Declared first so that it is already capturing when the constructor loads the bank.
    engine::LogCapture log;
    NullAudioBackend* backend = nullptr;
    std::unique_ptr<AudioSystem> audio;
};

TEST_F(AudioSystemTest, UnknownPathsWarnOncePerPathAndGiveHandlesThatDoNothing) {
    // Three rounds with the same paths show that a warning is tied to the path and not to the
    // call.
    for (int i = 0; i < 3; ++i) {
        EventInstance ghost = audio->CreateInstance("event:/Nope");
        EXPECT_FALSE(ghost.IsValid());
        ghost.Start();
        EXPECT_FALSE(ghost.SetParameter("P", 1.0f));
        ghost.SetPaused(true);
        ghost.Set3DPosition({1, 2, 3});
        ghost.Stop(StopMode::Immediate);
        ghost.Release();
        EXPECT_EQ(ghost.GetPlaybackState(), PlaybackState::Stopped);
        EXPECT_EQ(ghost.GetParameter("P"), 0.0f);
        EXPECT_FALSE(ghost.GetDescription().IsValid());

        EXPECT_FALSE(audio->PlayOneShot("event:/Nope/Too"));

        Bus bus = audio->GetBus("bus:/Nope");
        EXPECT_FALSE(bus.IsValid());
        bus.SetMute(true);
        bus.SetVolume(0.5f);
        bus.StopAllEvents(StopMode::Immediate);
        EXPECT_EQ(bus.GetVolume(), 0.0f);
        EXPECT_FALSE(bus.GetMute());
    }
    // The closing quote is part of the search, so the longer path "event:/Nope/Too" is not counted
    // here.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"event:/Nope\""), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"event:/Nope/Too\""), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"bus:/Nope\""), 1);
    // An update after the calls shows that none of them left a sound waiting to start.
    audio->Update(0.1f);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStarted), 0);
    EXPECT_EQ(audio->InstanceCount(), 0);
}

TEST_F(AudioSystemTest, EveryCallIsSafeBeforeABankIsLoaded) {
    // The fixture's system already has a bank, so this test needs one of its own. Without a bank
    // even the root bus is not valid.
    AudioSystem empty(std::make_unique<NullAudioBackend>());
    EXPECT_FALSE(empty.HasBank());
    EXPECT_FALSE(empty.CreateInstance("event:/Loop").IsValid());
    EXPECT_FALSE(empty.GetBus("bus:/").IsValid());
    EXPECT_FALSE(empty.PlayOneShot("event:/Shot"));
    empty.Update(1.0f);
}

TEST_F(AudioSystemTest, UnknownParameterWarnsOnceAndChangesNothing) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    EXPECT_FALSE(loop.SetParameter("RPM", 5.0f));
    EXPECT_FALSE(loop.SetParameter("RPM", 6.0f));
    EXPECT_FALSE(loop.GetDescription().GetParameterId("RPM").IsValid());
    // Two sets by name and one lookup of the id together give a single warning.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no parameter \"RPM\""), 1);
    EXPECT_EQ(loop.GetParameter("P"), 2.0f);  // the bank's default
    // The event has two parameters, so this id belongs to none of them.
    EXPECT_FALSE(loop.SetParameter(ParameterId{7}, 1.0f));
}

struct ClampCase {
    float value;
    float expected;
};
// GoogleTest finds this by its name and uses it to print the case when a test fails.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.value << " -> " << c.expected; }
class ParameterClamp : public AudioSystemTest, public testing::WithParamInterface<ClampCase> {};

TEST_P(ParameterClamp, KeepsValuesInsideTheBankRange) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    loop.Start();
    const ParameterId p = loop.GetDescription().GetParameterId("P");
    // An out-of-range value is accepted and clamped, so the call still succeeds. P runs from 0 to
    // 10: -5 is kept as 0, 3.5 is unchanged and 1e30 becomes 10.
    ASSERT_TRUE(loop.SetParameter(p, GetParam().value));
    EXPECT_EQ(loop.GetParameter(p), GetParam().expected);
    EXPECT_EQ(loop.GetParameter("P"), GetParam().expected);
    audio->Update(0.02f);
    const auto* voice = backend->FindVoice(backend->LiveVoices("event:/Loop").at(0));
    // P is the first parameter in the bank's list, hence index 0. The voice must get the clamped
    // value too, not only the handle.
    EXPECT_EQ(voice->state.parameters[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Audio, ParameterClamp,
                         testing::Values(ClampCase{-5, 0}, ClampCase{0, 0}, ClampCase{3.5f, 3.5f}, ClampCase{10, 10},
                                         ClampCase{1e30f, 10}, ClampCase{-1e30f, 0}));

TEST_F(AudioSystemTest, ValuesThatAreNotFiniteAreRefusedAndTheOldValueStays) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    // 4 is neither the default of 2 nor a limit of the range, so a refusal that reset or clamped
    // the value would show.
    ASSERT_TRUE(loop.SetParameter("P", 4.0f));
    EXPECT_FALSE(loop.SetParameter("P", std::nanf("")));
    EXPECT_FALSE(loop.SetParameter("P", std::numeric_limits<float>::infinity()));
    EXPECT_EQ(loop.GetParameter("P"), 4.0f);
    // The two refused sets give one warning. The volume is tried after this count, so it does not
    // enter into it.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not finite"), 1);
    loop.SetVolume(std::nanf(""));
    EXPECT_EQ(loop.GetVolume(), 1.0f);
}

// S moves 1 unit a second towards the value set. GetParameter gives that target, GetParameterHeard
// the value on its way there.
TEST_F(AudioSystemTest, ParametersSeekAtTheirSpeedWhilePlaying) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    const ParameterId s = loop.GetDescription().GetParameterId("S");
    loop.SetParameter(s, -1.0f);
    loop.Start();
    EXPECT_EQ(loop.GetParameterHeard(s), -1.0f);  // a start is heard at the value set
    loop.SetParameter(s, 1.0f);
    audio->Update(0.5f);
    // From -1, half a second at speed 1 leads to -0.5; the next full second leads to 0.5.
    EXPECT_FLOAT_EQ(loop.GetParameterHeard(s), -0.5f);
    EXPECT_EQ(loop.GetParameter(s), 1.0f);
    audio->Update(1.0f);
    EXPECT_FLOAT_EQ(loop.GetParameterHeard(s), 0.5f);
    // Only 0.5 is left to go, and a full second would carry the value to 1.5.
    audio->Update(1.0f);
    EXPECT_EQ(loop.GetParameterHeard(s), 1.0f);  // arrives, never overshoots
    const ParameterId p = loop.GetDescription().GetParameterId("P");
    loop.SetParameter(p, 9.0f);  // no seek speed: at once
    EXPECT_EQ(loop.GetParameterHeard(p), 9.0f);
}

TEST_F(AudioSystemTest, OneShotPlaysItsLengthThenGoes) {
    ASSERT_TRUE(audio->PlayOneShot("event:/Shot", {0, 0, 0}));
    EXPECT_EQ(audio->PlayingCount(), 1);
    // The shot lasts 0.3 s: it still plays at 0.2 s and is over at 0.4 s. Its instance then goes
    // by itself, since the caller has no handle to release.
    audio->Update(0.2f);
    EXPECT_EQ(backend->LiveVoices("event:/Shot").size(), 1u);
    audio->Update(0.2f);
    EXPECT_EQ(audio->PlayingCount(), 0);
    EXPECT_EQ(audio->InstanceCount(), 0);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStarted, "event:/Shot"), 1);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStopped, "event:/Shot"), 1);
    EXPECT_TRUE(backend->LiveVoices().empty());
}

// PlayOneShot hands back no instance, so the caller would have nothing with which to stop a loop.
TEST_F(AudioSystemTest, OneShotOfALoopingEventIsRefused) {
    EXPECT_FALSE(audio->PlayOneShot("event:/Loop"));
    EXPECT_FALSE(audio->PlayOneShot("event:/Loop"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "loops"), 1);
    EXPECT_EQ(audio->InstanceCount(), 0);
}

TEST_F(AudioSystemTest, PausedSoundsDoNotRunOut) {
    EventInstance shot = audio->CreateInstance("event:/Shot");
    shot.Start();
    audio->Update(0.2f);
    shot.SetPaused(true);
    // Only 0.2 s of the 0.3 s have been used, and five paused seconds add nothing. After the pause
    // 0.05 s makes 0.25 s, still playing, and 0.06 s more makes 0.31 s, which is past the end.
    audio->Update(5.0f);
    EXPECT_EQ(shot.GetPlaybackState(), PlaybackState::Playing);
    EXPECT_TRUE(backend->FindVoice(backend->LiveVoices("event:/Shot").at(0))->state.paused);
    shot.SetPaused(false);
    audio->Update(0.05f);
    EXPECT_EQ(shot.GetPlaybackState(), PlaybackState::Playing);
    audio->Update(0.06f);
    EXPECT_EQ(shot.GetPlaybackState(), PlaybackState::Stopped);
    EXPECT_TRUE(shot.IsValid());  // not released: it can be started again
    shot.Start();
    EXPECT_TRUE(shot.IsPlaying());
}

TEST_F(AudioSystemTest, ReleasedWhilePlayingLivesUntilItEnds) {
    EventInstance shot = audio->CreateInstance("event:/Shot");
    shot.Start();
    // Releasing a playing sound gives up the instance without cutting it. The handle stays valid
    // until the shot's 0.3 s have run, which the second update passes at 0.4 s.
    shot.Release();
    EXPECT_TRUE(shot.IsValid());
    audio->Update(0.1f);
    EXPECT_TRUE(shot.IsPlaying());
    audio->Update(0.3f);
    EXPECT_FALSE(shot.IsValid());
    EXPECT_EQ(audio->InstanceCount(), 0);

    EventInstance idle = audio->CreateInstance("event:/Loop");
    idle.Release();  // never started: gone at once
    EXPECT_FALSE(idle.IsValid());

    // A released loop goes on until it is stopped, then fades and goes.
    EventInstance loop = audio->CreateInstance("event:/Loop");
    loop.Start();
    loop.Release();
    // A minute changes nothing, as a loop has no length to run out.
    audio->Update(60.0f);
    EXPECT_TRUE(loop.IsPlaying());
    loop.Stop(StopMode::AllowFadeOut);
    EXPECT_EQ(loop.GetPlaybackState(), PlaybackState::Stopping);
    audio->Update(0.25f);
    // The fade lasts 0.5 s, so half of it leaves half of the full gain. The voice stays live while
    // it fades, and is marked as stopping.
    EXPECT_NEAR(HeardGain("event:/Loop"), 0.5f, 1e-5f);
    EXPECT_TRUE(backend->FindVoice(backend->LiveVoices("event:/Loop").at(0))->state.stopping);
    audio->Update(0.25f);
    // The fade is complete, and as the instance was released earlier its handle dies with the
    // sound.
    EXPECT_FALSE(loop.IsValid());
    EXPECT_EQ(audio->InstanceCount(), 0);
}

TEST_F(AudioSystemTest, StopImmediateCutsAtOnceAndStartRestarts) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    loop.Start();
    audio->Update(0.1f);
    loop.Start();  // restart: the old voice ends, a new one begins
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStarted, "event:/Loop"), 2);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStopped, "event:/Loop"), 1);
    audio->Update(0.1f);
    // The new voice counts from its own start: 0.1 s, and not the 0.2 s since the first one.
    EXPECT_FLOAT_EQ(backend->FindVoice(backend->LiveVoices("event:/Loop").at(0))->state.elapsed, 0.1f);
    loop.Stop(StopMode::Immediate);
    EXPECT_EQ(loop.GetPlaybackState(), PlaybackState::Stopped);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStopped, "event:/Loop"), 2);
    loop.Stop(StopMode::Immediate);  // already stopped: nothing more
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStopped, "event:/Loop"), 2);
}

// The gain heard is the event's volume times the instance's volume times that of each bus up to
// the master, and a mute anywhere on that path makes it 0.
TEST_F(AudioSystemTest, BusVolumeAndMuteReachEveryEventInside) {
    EventInstance box = audio->CreateInstance("event:/Box/Music");  // event volume 0.5
    EventInstance music = audio->CreateInstance("event:/Music");
    box.Start();
    music.Start();
    // The bank does not list this bus; it is the root above all the others.
    Bus master = audio->GetBus("bus:/");
    Bus sfx = audio->GetBus("bus:/SFX");
    Bus lootBox = audio->GetBus("bus:/SFX/LootBox");

    struct Step {
        const char* what;
        std::function<void()> change;
        float boxGain, musicGain;
    };
    // The steps build on each other, so their order matters. With effects and loot box at half and
    // the master at 0.8, the box gets 0.5 x 0.5 x 0.5 x 0.8 = 0.1, while the music passes only the
    // master and gets 0.8. Unmuting brings back the volume set before, as the return to 0.125
    // shows.
    const Step steps[] = {
        {"as loaded", [] {}, 0.5f, 1.0f},
        {"effects at half", [&] { sfx.SetVolume(0.5f); }, 0.25f, 1.0f},
        {"loot box at half too", [&] { lootBox.SetVolume(0.5f); }, 0.125f, 1.0f},
        {"effects muted", [&] { sfx.SetMute(true); }, 0.0f, 1.0f},
        {"effects back", [&] { sfx.SetMute(false); }, 0.125f, 1.0f},
        {"master at 0.8", [&] { master.SetVolume(0.8f); }, 0.1f, 0.8f},
        {"master muted", [&] { master.SetMute(true); }, 0.0f, 0.0f},
        {"master back, instance volume 2",
         [&] {
             master.SetMute(false);
             // An instance may go above 1: doubling it lifts the box from 0.1 to 0.2.
             box.SetVolume(2.0f);
         },
         0.2f, 0.8f},
        {"negative bus volume is silence", [&] { lootBox.SetVolume(-3.0f); }, 0.0f, 0.8f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        audio->Update(0.02f);
        EXPECT_NEAR(HeardGain("event:/Box/Music"), step.boxGain, 1e-6f);
        // The gain the handle reports must agree with what the backend was given.
        EXPECT_NEAR(box.FinalGain(), step.boxGain, 1e-6f);
        EXPECT_NEAR(HeardGain("event:/Music"), step.musicGain, 1e-6f);
    }
    // The negative volume is stored as 0, not kept as -3.
    EXPECT_EQ(lootBox.GetVolume(), 0.0f);
    EXPECT_EQ(sfx.GetVolume(), 0.5f);
    sfx.SetVolume(std::nanf(""));
    EXPECT_EQ(sfx.GetVolume(), 0.5f);
    // A muted sound keeps playing silently: unmuting brings it back where it is.
    EXPECT_TRUE(box.IsPlaying());
}

TEST_F(AudioSystemTest, StopAllEventsStopsTheBusAndWhatIsInside) {
    EventInstance box = audio->CreateInstance("event:/Box/Music");
    EventInstance loop = audio->CreateInstance("event:/Loop");
    EventInstance music = audio->CreateInstance("event:/Music");
    box.Start();
    loop.Start();
    music.Start();

    // The loop plays on the parent bus, so stopping the inner bus leaves it alone.
    audio->GetBus("bus:/SFX/LootBox").StopAllEvents(StopMode::Immediate);
    EXPECT_FALSE(box.IsPlaying());
    EXPECT_TRUE(loop.IsPlaying());

    // The box is started again so that the next stop finds a sound on the bus itself and one on
    // the bus inside it.
    box.Start();
    audio->GetBus("bus:/SFX").StopAllEvents(StopMode::AllowFadeOut);
    EXPECT_EQ(box.GetPlaybackState(), PlaybackState::Stopping);
    EXPECT_EQ(loop.GetPlaybackState(), PlaybackState::Stopping);
    EXPECT_EQ(music.GetPlaybackState(), PlaybackState::Playing);
    // One second covers both fades, 0.5 s for the loop and 1 s for the box.
    audio->Update(1.0f);
    EXPECT_FALSE(box.IsPlaying());
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_TRUE(music.IsPlaying());
}

// One place for the sound, with the gain and pan a listener at the origin should get. A pan of 1
// is fully right and -1 fully left.
struct PlaceCase {
    glm::vec3 position;
    float gain, pan;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << "(" << c.position.x << ", " << c.position.y << ", " << c.position.z << ")";
}
class PositionalSound : public AudioSystemTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PositionalSound, FadesWithDistanceAndPansToItsSide) {
    // The arguments are the listener's position, its forward and its up. Looking along +z with +y
    // up, positive x is to the right.
    audio->SetListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0});  // looking along the track
    ASSERT_TRUE(audio->PlayOneShot("event:/Pos", GetParam().position));
    audio->Update(0.02f);
    auto voices = backend->LiveVoices("event:/Pos");
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NEAR(backend->FindVoice(voices[0])->state.gain, GetParam().gain, 1e-5f);
    EXPECT_NEAR(backend->FindVoice(voices[0])->state.pan, GetParam().pan, 1e-5f);
}

// The level is full up to distance 1 and falls in a straight line to silence at 11. At distance 6
// that gives 1 - (6 - 1) / (11 - 1) = 0.5. Sounds straight ahead, behind or above have no side, so
// their pan is 0.
INSTANTIATE_TEST_SUITE_P(Audio, PositionalSound,
                         testing::Values(PlaceCase{{0, 0, 0}, 1.0f, 0.0f},      // on the ears
                                         PlaceCase{{0, 0, 1}, 1.0f, 0.0f},      // at the full-level edge
                                         PlaceCase{{6, 0, 0}, 0.5f, 1.0f},      // half-way, to the right
                                         PlaceCase{{-6, 0, 0}, 0.5f, -1.0f},    // and to the left
                                         PlaceCase{{0, 0, -11}, 0.0f, 0.0f},    // at the silent edge
                                         PlaceCase{{0, 300, 0}, 0.0f, 0.0f}));  // far away

TEST_F(AudioSystemTest, AttachedSoundsAndEarsFollowTheirTransforms) {
    engine::Engine engine;
    engine.CreateScene("Test");
    engine::GameObject* car = &engine::GameObject::Create("Car");
    engine::GameObject* camera = &engine::GameObject::Create("Camera");
    EventInstance motor = audio->CreateInstance("event:/Pos");
    motor.AttachTo(car->transform());
    audio->AttachListener(camera->transform());
    motor.Start();

    // The car moves after the sound has started, so the update has to read the transform again. At
    // distance 6 the gain is 0.5.
    car->transform().SetPosition({6, 0, 0});
    audio->Update(0.02f);
    EXPECT_EQ(motor.Get3DPosition(), glm::vec3(6, 0, 0));
    EXPECT_NEAR(motor.FinalGain(), 0.5f, 1e-5f);

    // This puts the ears 1 away from the car, within the full-level distance.
    camera->transform().SetPosition({6, 0, -1});
    audio->Update(0.02f);
    EXPECT_NEAR(motor.FinalGain(), 1.0f, 1e-5f);

    // The car is gone: the sound stays where it was last heard.
    engine.DestroyImmediate(car);
    // Back at the origin the ears are again 6 from the car's last place, so a gain of 0.5 shows
    // that the place was kept.
    camera->transform().SetPosition({0, 0, 0});
    audio->Update(0.02f);
    EXPECT_EQ(motor.Get3DPosition(), glm::vec3(6, 0, 0));
    EXPECT_NEAR(motor.FinalGain(), 0.5f, 1e-5f);
}

TEST_F(AudioSystemTest, RunsAsTheEngineSubsystemOnRealTime) {
    engine::Engine engine;
    // The engine gets a plain pointer and the fixture keeps ownership. From here on the engine's
    // steps advance the sounds, with no direct call to Update.
    engine.AddSubsystem(audio.get());
    EXPECT_EQ(AudioSystem::Find(), audio.get());
    engine::Time::SetTimeScale(0.0f);  // the game is paused; sounds still end
    ASSERT_TRUE(audio->PlayOneShot("event:/Shot"));
    engine.Step(0.1f);
    // Two steps make 0.2 s of the shot's 0.3 s; the step of 0.11 s brings it to 0.31 s and ends
    // it, although game time stands still.
    engine.Step(0.1f);
    EXPECT_EQ(audio->PlayingCount(), 1);
    engine.Step(0.11f);
    EXPECT_EQ(audio->PlayingCount(), 0);
    engine.RemoveSubsystem(audio.get());
    EXPECT_EQ(AudioSystem::Find(), nullptr);
}

TEST_F(AudioSystemTest, ANewBankEndsTheOldSoundsAndABadOneChangesNothing) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    loop.Start();
    Bus sfx = audio->GetBus("bus:/SFX");
    sfx.SetVolume(0.3f);

    // The event has a path but no layers, length or loop, and the bank is refused as a whole. The
    // old bank, its playing loop and the bus volume must all survive that.
    EXPECT_FALSE(audio->LoadBank(R"({"version":1,"events":[{"path":"event:/Loop"}]})"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "sound bank refused"), 1);
    EXPECT_TRUE(loop.IsPlaying());
    EXPECT_EQ(sfx.GetVolume(), 0.3f);

    // Loading the same text again still counts as a new bank: handles taken before it die even
    // though their paths exist again, and bus volumes return to 1.
    ASSERT_TRUE(audio->LoadBank(kBank));
    EXPECT_FALSE(loop.IsValid());
    EXPECT_FALSE(sfx.IsValid());
    EXPECT_EQ(audio->InstanceCount(), 0);
    EXPECT_EQ(backend->CountCalls(Calls::VoiceStopped, "event:/Loop"), 1);
    EXPECT_EQ(audio->GetBus("bus:/SFX").GetVolume(), 1.0f);
}

TEST_F(AudioSystemTest, HandlesOutlivingTheSystemAreHarmless) {
    EventInstance loop = audio->CreateInstance("event:/Loop");
    Bus sfx = audio->GetBus("bus:/SFX");
    loop.Start();
    // The backend goes with the system that owns it, so the fixture's pointer to it must not be
    // used after this line.
    audio.reset();
    EXPECT_FALSE(loop.IsValid());
    EXPECT_FALSE(sfx.IsValid());
    loop.SetParameter("P", 1.0f);
    loop.Stop(StopMode::Immediate);
    sfx.SetMute(true);
}

TEST_F(AudioSystemTest, TooManySoundsAreRefusedUntilOneGoes) {
    std::vector<EventInstance> all;
    // Instances count towards the limit from their creation; none of these has been started.
    for (int i = 0; i < AudioSystem::kMaxInstances; ++i) all.push_back(audio->CreateInstance("event:/Shot"));
    EXPECT_TRUE(all.back().IsValid());
    EXPECT_FALSE(audio->CreateInstance("event:/Shot").IsValid());
    EXPECT_FALSE(audio->PlayOneShot("event:/Shot"));
    // The refused instance and the refused one-shot share one warning.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "too many sounds"), 1);
    // This one was never started, so the release frees its place at once, without an update.
    all[3].Release();
    EventInstance again = audio->CreateInstance("event:/Shot");
    EXPECT_TRUE(again.IsValid());
    EXPECT_FALSE(all[3].IsValid());  // its slot was reused, the old handle stays dead
}

TEST(NullAudioBackend, KeepsABoundedRecord) {
    auto owned = std::make_unique<NullAudioBackend>(4);
    // Taken before the move below. Moving the owning pointer does not move the backend itself, so
    // the reference stays good while the system lives.
    NullAudioBackend& backend = *owned;
    AudioSystem audio(std::move(owned));
    ASSERT_TRUE(audio.LoadBank(kBank));
    for (int i = 0; i < 5; ++i) audio.PlayOneShot("event:/Shot");
    // One second is past the 0.3 s of every shot, so all five stop in this update. That makes 1
    // bank call, 5 starts and 5 stops, 11 in all, of which the record of 4 keeps only stops.
    audio.Update(1.0f);
    EXPECT_EQ(backend.calls().size(), 4u);
    EXPECT_EQ(backend.droppedCalls(), 7u);  // the bank and 10 voice calls, less the last 4
    EXPECT_EQ(backend.calls().back().kind, Calls::VoiceStopped);
}

}  // namespace
}  // namespace audio
