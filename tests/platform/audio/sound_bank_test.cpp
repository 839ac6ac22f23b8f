/*
 * Tests the shipped sound bank against what the game asks of it, and ParseSoundBank against small
 * banks written out here. One test gathers the event paths quoted in the sources and data and
 * looks them up in the parsed bank. Another holds the bank to tables of looping, buses and
 * parameter ranges. The parameterised suite feeds in broken banks and looks for the expected words
 * in the error text, and the last test covers how buses are linked to their parents. FindEvent,
 * FindBus and FindParameter give indexes into the bank's vectors, negative when nothing matches,
 * which is why the tests compare them with 0.
 */
#include "platform/audio/sound_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/file_io.h"

namespace audio {
namespace {

// An unreadable file gives empty text instead of a failure here, so it shows up where the caller
// checks the parsed bank. The list of bad banks also calls this, outside the body of a test, where
// an ASSERT would have no test to stop.
std::string ShippedBank() {
    std::optional<std::string> text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sound_bank.json");
    return text.value_or(std::string());
}

struct NamedEvent {
    std::string path;   // "event:/Pickups/Coin"
    std::string where;  // the file, from the source root, and line that names it
};

// Every "event:/..." string the game's code and data name: the sources and assets under `root`,
// without the tests and benchmarks (whose banks are their own), the bank itself, and comments
// in code (which give examples).
std::vector<NamedEvent> EventsNamedUnder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<NamedEvent> named;
    // Applied to directories directly under the root only, so a directory named "tests" further
    // down is still searched. The "build" test is on the prefix and also covers names such as
    // "build-debug".
    auto skipped = [](const fs::path& dir) {
        const std::string name = dir.filename().string();
        return name.starts_with(".") || name.starts_with("build") || name == "tests" || name == "bench";
    };
    // A default-constructed iterator is the end of the walk.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && it.depth() == 0 && skipped(it->path())) {
            // Must come before the loop's ++it, which would otherwise step down into the
            // directory. After it, the walk goes on with the next sibling.
            it.disable_recursion_pending();
            continue;
        }
        const fs::path& file = it->path();
        const std::string ext = file.extension().string();
        const bool code = ext == ".h" || ext == ".cpp";
        if (!it->is_regular_file() || !(code || ext == ".json")) continue;
        // The bank quotes its own events, which would be found in it by definition and would keep
        // the list from being empty even if the search of the code found nothing.
        if (file.filename() == "sound_bank.json") continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Without a "//", find gives npos and substr keeps the whole line. An event path has a
            // single slash after its colon, so the cut does not split it. JSON has no such
            // comments and is left whole.
            if (code) line = line.substr(0, line.find("//"));
            size_t at = 0;
            // Works from quote to quote, so several paths on one line are all found. In
            // Play("event:/A") the opening quote is at 5 and the closing one at 14; substr(6, 8)
            // gives event:/A, and the search resumes at 15.
            while ((at = line.find("\"event:/", at)) != std::string::npos) {
                // Starts one past the opening quote, or it would find that same quote again.
                const size_t close = line.find('"', at + 1);
                if (close == std::string::npos) break;
                const std::string path = line.substr(at + 1, close - at - 1);
                // The bare prefix is how the audio system tells an event path from a bus path.
                if (path != "event:/") {
                    named.push_back({path, fs::relative(file, root).string() + ":" + std::to_string(number)});
                }
                at = close + 1;
            }
        }
    }
    return named;
}

TEST(SoundBank, ShippedBankHasEveryEventTheGameNames) {
    std::string error;
    std::optional<SoundBank> bank = ParseSoundBank(ShippedBank(), &error);
    ASSERT_TRUE(bank) << error;
    // Checked before the walk, because the directory iterator throws when the root does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(TW_SOURCE_DIR)) << TW_SOURCE_DIR;
    const std::vector<NamedEvent> named = EventsNamedUnder(TW_SOURCE_DIR);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(named.empty()) << "no event named under " << TW_SOURCE_DIR;
    for (const NamedEvent& e : named) {
        // EXPECT rather than ASSERT, so one run reports all the missing events.
        EXPECT_GE(bank->FindEvent(e.path), 0) << e.path << ", named at " << e.where << ", is not in the bank";
    }
}

// The sounds the game plays, and how each is played.
struct Use {
    const char* path;
    bool loops;       // started and stopped by the game, rather than played once
    const char* bus;  // the bus it must sit in (directly or inside)
};

TEST(SoundBank, ShippedEventsLoopOrLastAndPlayOnTheirBuses) {
    std::string error;
    std::optional<SoundBank> bank = ParseSoundBank(ShippedBank(), &error);
    ASSERT_TRUE(bank) << error;

    // Also backs the bus check further down: a missing bus gives a negative index, as does walking
    // past the root, and the two could compare equal there. The buses named in the table below are
    // all in this list.
    for (const char* bus : {"bus:/", "bus:/Music", "bus:/SFX", "bus:/SFX/CarInGarage", "bus:/SFX/LootBox"})
        EXPECT_GE(bank->FindBus(bus), 0) << bus;

    const Use uses[] = {
        {"event:/Music/Background", true, "bus:/Music"},
        {"event:/Driver/HumanDeath", false, "bus:/SFX"},
        {"event:/Nitro/NitroActivation", true, "bus:/SFX"},
        {"event:/Car/Engine", true, "bus:/SFX"},
        {"event:/Car/EngineGarage", true, "bus:/SFX/CarInGarage"},
        {"event:/Car/Impact", false, "bus:/SFX"},
        {"event:/Pickups/Coin", false, "bus:/SFX"},
        {"event:/Pickups/CoinChest", false, "bus:/SFX"},
        {"event:/Pickups/Jerrycan", false, "bus:/SFX"},
        {"event:/Pickups/Battery", false, "bus:/SFX"},
        {"event:/Pickups/Nitro", false, "bus:/SFX"},
        {"event:/Pickups/Blueprint", false, "bus:/SFX"},
        {"event:/Pickups/LootBox", false, "bus:/SFX"},
        {"event:/Pickups/HardCurrency", false, "bus:/SFX"},
        {"event:/Pickups/Item", false, "bus:/SFX"},
        {"event:/LootBox/Thump", false, "bus:/SFX/LootBox"},
        {"event:/LootBox/CardShow", false, "bus:/SFX/LootBox"},
        {"event:/LootBox/CardTurn", false, "bus:/SFX/LootBox"},
        {"event:/LootBox/Music", true, "bus:/SFX/LootBox"},
        {"event:/Garage/Tires", false, "bus:/SFX/CarInGarage"},
        {"event:/Intro/SlowDown", false, "bus:/SFX"},
        {"event:/Intro/NormalTime", false, "bus:/SFX"},
        {"event:/UI/Click", false, "bus:/SFX"},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.path);
        const int e = bank->FindEvent(use.path);
        // Stops the whole test, since the index is used on the next line and the later loops rely
        // on these events being present.
        ASSERT_GE(e, 0);
        const EventDefinition& def = bank->events[size_t(e)];
        EXPECT_EQ(def.loop, use.loops);
        // Sounds the game stops "letting them fade out" need a fade to let.
        if (use.loops) {
            EXPECT_GT(def.fadeOut, 0.0f);
        }
        int bus = def.bus;
        // Climbs from the event's own bus through its parents until it meets the wanted one or
        // runs out. An event on bus:/SFX/LootBox therefore satisfies a wanted bus:/SFX after one
        // step, while one on bus:/Music climbs past the root and fails.
        const int wanted = bank->FindBus(use.bus);
        while (bus >= 0 && bus != wanted) bus = bank->buses[size_t(bus)].parent;
        EXPECT_EQ(bus, wanted) << "on " << bank->buses[size_t(def.bus)].path;
    }

    struct Param {
        const char* event;
        const char* name;
        float min, max;
    };
    const Param params[] = {
        {"event:/Car/Engine", "RPM", 0, 100},
        {"event:/Car/Engine", "Load", -1, 1},
        {"event:/Car/Engine", "EngineVolume", 0, 1},
        {"event:/Car/EngineGarage", "RPM", 0, 100},
        {"event:/Car/EngineGarage", "Load", -1, 1},
        {"event:/Car/EngineGarage", "EngineVolume", 0, 1},
        {"event:/Music/Background", "Intro", 0, 1},
        {"event:/Music/Background", "Garage", 0, 1},
        {"event:/Music/Background", "Countryside", 0, 1},
    };
    for (const Param& p : params) {
        SCOPED_TRACE(std::string(p.event) + " " + p.name);
        // The index is used unchecked because the events in this table are also in the table of
        // uses, where a missing one has already ended the test.
        const EventDefinition& def = bank->events[size_t(bank->FindEvent(p.event))];
        const int i = def.FindParameter(p.name);
        ASSERT_GE(i, 0);
        // Exact comparison is fine for these bounds: small whole numbers are held exactly in a
        // float.
        EXPECT_EQ(def.parameters[size_t(i)].minimum, p.min);
        EXPECT_EQ(def.parameters[size_t(i)].maximum, p.max);
    }
    // The engine is heard at once; the time warp mutes it through EngineVolume.
    const EventDefinition& engineSound = bank->events[size_t(bank->FindEvent("event:/Car/Engine"))];
    // Both lookups are unchecked here as well: the loop above has already asserted that this event
    // has an EngineVolume parameter.
    EXPECT_EQ(engineSound.parameters[size_t(engineSound.FindParameter("EngineVolume"))].defaultValue, 1.0f);
    EXPECT_TRUE(engineSound.positional);
}

// One bank that must be refused. The name becomes the last part of the test's name, so it must be
// unique and made of letters and digits.
struct BadBank {
    const char* name;
    std::string json;
    const char* reason;  // part of the error line
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, the
// struct would be shown as raw bytes.
void PrintTo(const BadBank& bank, std::ostream* os) { *os << bank.name; }

// Wraps event text in an otherwise complete version 1 bank. The text goes between the brackets of
// "events" as it is, so it may hold several objects separated by commas, as the EventTwice case
// does.
std::string WithEvent(const std::string& event, const std::string& buses = R"([{"path":"bus:/SFX"}])") {
    return R"({"version":1,"buses":)" + buses + R"(,"events":[)" + event + "]}";
}

// A valid "layers" member without enclosing braces, to be placed last in an event object, so that
// a case meant to fail elsewhere does not fail for want of layers.
const std::string kLayer = R"("layers":[{"kind":"tone","frequency":440}])";

class SoundBankRefuses : public testing::TestWithParam<BadBank> {};

TEST_P(SoundBankRefuses, WithItsReason) {
    std::string error;
    EXPECT_FALSE(ParseSoundBank(GetParam().json, &error));
    // Being refused is not enough: a typo in a case's JSON would also be refused, and the expected
    // words show that the intended rule was the one that caught it.
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// Where a rule has a limit, the case sits right on it: min 5 with max 5, and minDistance 5 with
// maxDistance 5, are refused because equal values leave an empty range. CutShort uses the first
// half of the shipped bank, so truncation is tried on real data too. The lambda at the end names
// the tests after their cases instead of by number.
INSTANTIATE_TEST_SUITE_P(
    Audio, SoundBankRefuses,
    testing::Values(
        BadBank{"NotJson", R"({"version":1,"events":[)", "not valid JSON"},
        BadBank{"CutShort", ShippedBank().substr(0, ShippedBank().size() / 2), "not valid JSON"},
        BadBank{"WrongVersion", R"({"version":2,"events":[]})", "version"},
        BadBank{"NoEvents", R"({"version":1})", "\"events\""},
        BadBank{"BusWithoutParent",
                WithEvent(R"({"path":"event:/A","duration":1,)" + kLayer + "}", R"([{"path":"bus:/SFX/Car"}])"),
                "enclosing bus"},
        BadBank{"BusTwice",
                WithEvent(R"({"path":"event:/A","duration":1,)" + kLayer + "}",
                          R"([{"path":"bus:/SFX"},{"path":"bus:/SFX"}])"),
                "listed twice"},
        BadBank{"NegativeBusVolume",
                WithEvent(R"({"path":"event:/A","duration":1,)" + kLayer + "}", R"([{"path":"bus:/SFX","volume":-1}])"),
                "negative"},
        BadBank{"EmptySegment",
                WithEvent(R"({"path":"event:/A","duration":1,)" + kLayer + "}",
                          R"([{"path":"bus:/SFX"},{"path":"bus:/SFX//Car"}])"),
                "not a bus path"},
        BadBank{"NotAnEventPath", WithEvent(R"({"path":"bus:/A","duration":1,)" + kLayer + "}"), "not an event path"},
        BadBank{"EventTwice",
                WithEvent(R"({"path":"event:/A","duration":1,)" + kLayer + R"(},{"path":"event:/A","duration":1,)" +
                          kLayer + "}"),
                "listed twice"},
        BadBank{"UnknownBus", WithEvent(R"({"path":"event:/A","bus":"bus:/Nope","duration":1,)" + kLayer + "}"),
                "no bus \"bus:/Nope\""},
        BadBank{"NeitherLoopNorLength", WithEvent(R"({"path":"event:/A",)" + kLayer + "}"), "positive \"duration\""},
        BadBank{"NoLayers", WithEvent(R"({"path":"event:/A","duration":1,"layers":[]})"), "\"layers\""},
        BadBank{"EmptyRange",
                WithEvent(R"({"path":"event:/A","loop":true,"parameters":[{"name":"RPM","min":5,"max":5}],)" + kLayer +
                          "}"),
                "not below"},
        BadBank{
            "DefaultOutOfRange",
            WithEvent(R"({"path":"event:/A","loop":true,"parameters":[{"name":"RPM","min":0,"max":1,"default":2}],)" +
                      kLayer + "}"),
            "out of range"},
        BadBank{"ParameterTwice",
                WithEvent(R"({"path":"event:/A","loop":true,"parameters":[{"name":"P"},{"name":"P"}],)" + kLayer + "}"),
                "listed twice"},
        BadBank{"StringForNumber", WithEvent(R"({"path":"event:/A","duration":"long",)" + kLayer + "}"),
                "not a number"},
        BadBank{
            "DriveByUnknownParameter",
            WithEvent(
                R"({"path":"event:/A","loop":true,"layers":[{"kind":"tone","pitch":{"parameter":"RPM","from":1,"to":2}}]})"),
            "no parameter \"RPM\""},
        BadBank{"ZeroPitchFactor",
                WithEvent(R"({"path":"event:/A","loop":true,"parameters":[{"name":"RPM"}],)"
                          R"("layers":[{"kind":"tone","pitch":{"parameter":"RPM","from":0,"to":2}}]})"),
                "pitch factor"},
        BadBank{"ZeroFrequency",
                WithEvent(R"({"path":"event:/A","duration":1,"layers":[{"kind":"tone","frequency":0}]})"), "frequency"},
        BadBank{"UnknownKind", WithEvent(R"({"path":"event:/A","duration":1,"layers":[{"kind":"chord"}]})"),
                "unknown kind"},
        BadBank{
            "ZeroNoteLength",
            WithEvent(R"({"path":"event:/A","duration":1,"layers":[{"kind":"tone","notes":[0,2],"noteSeconds":0}]})"),
            "noteSeconds"},
        BadBank{"NoAudibleDistance",
                WithEvent(R"({"path":"event:/A","duration":1,"positional":true,"minDistance":5,"maxDistance":5,)" +
                          kLayer + "}"),
                "maxDistance"}),
    [](const testing::TestParamInfo<BadBank>& info) { return std::string(info.param.name); });

// The child bus is listed before its parent, so a parser that linked parents while reading the
// list in one pass would not find bus:/SFX in time.
TEST(SoundBank, NestedBusesFindTheirParentsWhateverTheOrder) {
    std::string error;
    auto bank = ParseSoundBank(WithEvent(R"({"path":"event:/A","bus":"bus:/SFX/Car","duration":1,)" + kLayer + "}",
                                         R"([{"path":"bus:/SFX/Car"},{"path":"bus:/SFX","volume":0.5}])"),
                               &error);
    ASSERT_TRUE(bank) << error;
    const int car = bank->FindBus("bus:/SFX/Car");
    const int sfx = bank->FindBus("bus:/SFX");
    EXPECT_EQ(bank->buses[size_t(car)].parent, sfx);
    // Index 0 is the root bus, which the JSON here does not list: the parser supplies it, and
    // top-level buses hang from it.
    EXPECT_EQ(bank->buses[size_t(sfx)].parent, 0);
    EXPECT_EQ(bank->buses[0].path, "bus:/");
    // The volume must stay with the bus it was given to, even though the buses were listed child
    // first.
    EXPECT_EQ(bank->buses[size_t(sfx)].volume, 0.5f);
    EXPECT_EQ(bank->events[0].bus, car);
}

}  // namespace
}  // namespace audio
