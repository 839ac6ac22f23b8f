/*
 * Exercises a store of int, float and string values under string keys, saved as one JSON object.
 * Each test works in its own temporary directory. Constructing a store on a path loads the file
 * there, setters and deletes change memory alone, and Save carries the changes to disk, so tests
 * open a further store on the same path to see what was really written. The dirty flag and the
 * captured warnings reveal what the values cannot. A LogCapture has to be alive before the store
 * is constructed if warnings from loading are to be counted.
 */
#include "platform/engine/prefs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using testing_support::TempDir;

namespace {

// A failed ASSERT returns only from the function it stands in, so here and in SaveOrFail the
// failure is recorded but the calling test runs on.
void Write(const fs::path& path, const std::string& text) { ASSERT_TRUE(engine::WriteFileAtomic(path, text)); }

void SaveOrFail(Prefs& prefs) { ASSERT_TRUE(prefs.Save()); }

}  // namespace

TEST(Prefs, RoundTripsEveryTypeAcrossInstances) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Picked to break careless number printing: 0.1 and 1/3 have no exact binary form, -0.0
    // differs from 0 only in its sign, and 1e-40 lies below FLT_MIN as a subnormal.
    const float awkwardFloats[] = {0.1f, 1.0f / 3.0f, -0.0f, FLT_MIN, FLT_MAX, -FLT_MAX, 1e-40f, 123456.79f};
    {
        // The inner scope destroys this store before the second one loads, so what is read later
        // can come only from the file.
        Prefs prefs(file);
        EXPECT_FALSE(prefs.IsDirty());
        prefs.SetInt("settingMAXFPS", 1);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetInt("max", std::numeric_limits<int>::max());
        prefs.SetString("lastTrack", "Hills \"north\"\n");
        prefs.SetString("", "empty key");
        prefs.SetString("ключ ✓", "значение 🚗");
        // Keys are case-sensitive: these two live side by side, and KEY is not found below.
        prefs.SetInt("Key", 1);
        prefs.SetInt("key", 2);
        for (int i = 0; i < int(std::size(awkwardFloats)); ++i)
            prefs.SetFloat("f" + std::to_string(i), awkwardFloats[i]);
        EXPECT_TRUE(prefs.IsDirty());
        SaveOrFail(prefs);
        EXPECT_FALSE(prefs.IsDirty());
    }
    LogCapture log;
    Prefs prefs(file);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_EQ(prefs.GetInt("settingMAXFPS"), 1);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetString("lastTrack"), "Hills \"north\"\n");
    EXPECT_EQ(prefs.GetString(""), "empty key");
    EXPECT_EQ(prefs.GetString("ключ ✓"), "значение 🚗");
    EXPECT_EQ(prefs.GetInt("Key"), 1);
    EXPECT_EQ(prefs.GetInt("key"), 2);
    EXPECT_FALSE(prefs.HasKey("KEY"));
    for (int i = 0; i < int(std::size(awkwardFloats)); ++i) {
        // The default 99 is not among the stored values, so a lost entry cannot pass for a good
        // one.
        const float back = prefs.GetFloat("f" + std::to_string(i), 99.0f);
        // The sign is compared on its own because -0.0 == 0.0 is true, and the equality check
        // would miss a dropped minus.
        EXPECT_EQ(std::signbit(back), std::signbit(awkwardFloats[i])) << i;
        EXPECT_EQ(back, awkwardFloats[i]) << i;  // bit-exact, not merely close
    }
}

TEST(Prefs, FileKeepsTypesApart) {
    TempDir dir;
    Prefs prefs(dir / "prefs.json");
    prefs.SetInt("settingMAXFPS", 60);
    prefs.SetFloat("volume", 0.5f);
    prefs.SetString("name", "x");
    SaveOrFail(prefs);
    const auto json = nlohmann::json::parse(engine::ReadFile(dir / "prefs.json").value());
    // Each value sits in an object whose single member names its type, which is how an int and a
    // float of equal value stay distinct after loading.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"settingMAXFPS": {"int": 60}, "volume": {"float": 0.5},
                                              "name": {"string": "x"}})"));
    // The JSON library treats 60 and 60.0 as equal, so the comparison above would not notice an
    // int written as a float.
    EXPECT_TRUE(json["settingMAXFPS"]["int"].is_number_integer());
}

TEST(Prefs, ReadingAnotherTypeAnswersTheDefault) {
    TempDir dir;
    Prefs prefs(dir / "prefs.json");
    prefs.SetInt("anInt", 5);
    prefs.SetFloat("aFloat", 2.5f);
    prefs.SetString("aString", "7");
    EXPECT_EQ(prefs.GetFloat("anInt", -1.0f), -1.0f);  // an int is not read as a float
    EXPECT_EQ(prefs.GetString("anInt", "def"), "def");
    EXPECT_EQ(prefs.GetInt("aFloat", -1), -1);
    EXPECT_EQ(prefs.GetString("aFloat"), "");
    // Text that looks like a number is not parsed: the string 7 still answers the default.
    EXPECT_EQ(prefs.GetInt("aString", -1), -1);
    EXPECT_EQ(prefs.GetFloat("aString"), 0.0f);
    EXPECT_EQ(prefs.GetInt("missing", 42), 42);
    EXPECT_TRUE(prefs.HasKey("anInt"));

    // A Set changes the key's type.
    prefs.SetFloat("anInt", 1.5f);
    // A key holds one value at a time, so the int 5 is gone and not kept beside the new float.
    EXPECT_EQ(prefs.GetInt("anInt", -1), -1);
    EXPECT_EQ(prefs.GetFloat("anInt"), 1.5f);
}

TEST(Prefs, DirtyOnlyOnChangeAndDeletes) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    {
        Prefs prefs(file);
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        SaveOrFail(prefs);
        // Dirtiness follows the contents, not the calls: setting an equal value or deleting an
        // absent key leaves the store clean.
        prefs.SetInt("a", 1);  // same value
        EXPECT_FALSE(prefs.IsDirty());
        prefs.DeleteKey("missing");
        EXPECT_FALSE(prefs.IsDirty());
        prefs.DeleteKey("a");
        EXPECT_TRUE(prefs.IsDirty());
        EXPECT_FALSE(prefs.HasKey("a"));
        SaveOrFail(prefs);
    }
    {
        Prefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetInt("b"), 2);
        // Clearing works in memory like any other change, so the file keeps its old entries until
        // the Save below.
        prefs.DeleteAll();
        EXPECT_TRUE(prefs.IsDirty());
        EXPECT_FALSE(prefs.HasKey("b"));
        SaveOrFail(prefs);
    }
    Prefs prefs(file);
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_EQ(prefs.GetInt("b", 9), 9);
}

// A file that is not a preference file is kept as it was, and the game starts with defaults.
struct CorruptCase {
    const char* what;
    // A std::string rather than a char pointer, because the binary case ends in two zero bytes.
    // Its explicit length of 10 keeps them.
    std::string contents;
};
class PrefsCorruptFile : public testing::TestWithParam<CorruptCase> {};

TEST_P(PrefsCorruptFile, IsSetAsideWithOneWarning) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Write(file, GetParam().contents);

    LogCapture log;
    Prefs prefs(file);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    // Only one warning exists, so this check and the next prove that the same line names both the
    // original path and the kept copy.
    EXPECT_EQ(log.Count(LogLevel::Warning, file.string()), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "prefs.json.bad-1"), 1);
    EXPECT_EQ(engine::ReadFile(dir / "prefs.json.bad-1"), GetParam().contents);
    EXPECT_FALSE(fs::exists(file));
    // The cut short text contains a complete settingMAXFPS entry, so this shows that nothing is
    // salvaged from a file that does not parse as a whole.
    EXPECT_FALSE(prefs.HasKey("settingMAXFPS"));
    EXPECT_EQ(prefs.GetInt("settingMAXFPS", 1), 1);
    EXPECT_FALSE(prefs.IsDirty());

    // The next save writes a good file beside the kept one.
    prefs.SetInt("settingMAXFPS", 0);
    SaveOrFail(prefs);
    // The default 1 differs from the saved 0, so a save that failed to reach the file would show.
    EXPECT_EQ(Prefs(file).GetInt("settingMAXFPS", 1), 0);
    EXPECT_EQ(engine::ReadFile(dir / "prefs.json.bad-1"), GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(Prefs, PrefsCorruptFile,
                         testing::Values(CorruptCase{"cut short", R"({"settingMAXFPS": {"int": 1}, "settingSh)"},
                                         CorruptCase{"empty", ""},
                                         CorruptCase{"array", R"([{"settingMAXFPS": {"int": 1}}])"},
                                         CorruptCase{"number", "60"},
                                         CorruptCase{"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
                                         CorruptCase{"bad utf-8", "{\"settingMAXFPS\": {\"string\": \"\xff\"}}"}),
                         [](const testing::TestParamInfo<CorruptCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique. The label bad utf-8 becomes
                             // bad_utf_8.
                             std::string name = info.param.what;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(Prefs, BadEntriesAreDroppedAndGoodOnesKept) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Seven of the eleven entries are bad. Among them, 3000000000 is above the int maximum of
    // 2147483647 and 1e300 is above FLT_MAX, about 3.4e38. The whole number 2 under a float tag is
    // fine, but 1.5 under an int tag is not.
    const std::string original = R"({
        "settingMAXFPS": {"int": 1},
        "wordInt": {"int": "sixty"},
        "fractionInt": {"int": 1.5},
        "hugeInt": {"int": 3000000000},
        "bare": 5,
        "twoTypes": {"int": 1, "float": 2.0},
        "unknownTag": {"bool": true},
        "volume": {"float": 0.25},
        "wholeFloat": {"float": 2},
        "hugeFloat": {"float": 1e300},
        "name": {"string": "Hills"}
    })";
    Write(file, original);

    LogCapture log;
    Prefs prefs(file);
    EXPECT_EQ(log.Count(LogLevel::Warning), 7);
    EXPECT_EQ(log.Count(LogLevel::Warning, file.string()), 7);
    for (const char* bad : {"wordInt", "fractionInt", "hugeInt", "bare", "twoTypes", "unknownTag", "hugeFloat"}) {
        // The quotes are part of the searched text, so a key cannot match inside a longer word of
        // the message.
        EXPECT_EQ(log.Count(LogLevel::Warning, std::string("\"") + bad + "\""), 1) << bad;
        EXPECT_FALSE(prefs.HasKey(bad)) << bad;
    }
    EXPECT_EQ(prefs.GetInt("settingMAXFPS"), 1);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
    EXPECT_EQ(prefs.GetFloat("wholeFloat"), 2.0f);
    EXPECT_EQ(prefs.GetString("name"), "Hills");

    // Nothing is lost: the original is kept aside, and the file already holds the good entries.
    EXPECT_EQ(engine::ReadFile(dir / "prefs.json.bad-1"), original);
    EXPECT_FALSE(prefs.IsDirty());
    // Drops the seven warnings from the first load, so that the count below belongs to the second
    // load alone.
    log.Clear();
    Prefs again(file);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(again.GetInt("settingMAXFPS"), 1);
    EXPECT_EQ(again.GetString("name"), "Hills");
    EXPECT_FALSE(again.HasKey("wordInt"));
}

TEST(Prefs, RefusesWhatItCannotStore) {
    TempDir dir;
    Prefs prefs(dir / "prefs.json");
    LogCapture log;
    // JSON has no way to write NaN or infinity. The two calls after these use text that is not
    // valid UTF-8: a stray 0xff byte, and a three-byte character missing its last byte.
    prefs.SetFloat("nan", std::nanf(""));
    prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
    prefs.SetInt("bad\xff key", 1);
    prefs.SetString("text", "cut \xe2\x82");
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    for (const char* key : {"nan", "inf", "bad\xff key", "text"}) EXPECT_FALSE(prefs.HasKey(key)) << key;
    // A refused value must not mark the store as changed, or the next Save would write for
    // nothing.
    EXPECT_FALSE(prefs.IsDirty());
    // The store still saves what it holds.
    prefs.SetInt("ok", 1);
    SaveOrFail(prefs);
}

TEST(Prefs, FailedSaveKeepsTheChanges) {
    TempDir dir;
    // A regular file stands where the path needs a directory, so the save fails whatever
    // permissions the test runs with.
    Write(dir / "blocker", "x");
    Prefs prefs(dir / "blocker" / "prefs.json");
    prefs.SetInt("a", 1);
    LogCapture log;
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Staying dirty is what lets a later Save try again. Clearing the flag after a failure would
    // make that call skip the write and lose the change.
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_EQ(prefs.GetInt("a"), 1);

    // Braces are needed: with parentheses this line would declare a function. A store without a
    // path works in memory, but its Save reports failure.
    Prefs memoryOnly{fs::path()};
    memoryOnly.SetInt("a", 1);
    EXPECT_EQ(memoryOnly.GetInt("a"), 1);
    EXPECT_FALSE(memoryOnly.Save());
}

// A save with nothing new writes nothing (no write and sync mid-frame); one with a change, or a
// fresh store that has no file yet, writes. The file is overwritten by hand in between so a
// skipped write shows.
TEST(Prefs, SavesWriteOnlyWhatTheFileDoesNotHold) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    const auto reads = [&] { return engine::ReadFile(file, 1 << 16).value_or("(none)"); };
    {
        Prefs fresh(file);
        SaveOrFail(fresh);  // nothing set, but no file yet: it is made
        EXPECT_TRUE(fs::exists(file));
    }
    {
        Prefs prefs(file);
        prefs.SetInt("coins", 5);
        SaveOrFail(prefs);
        // The store does not look at the file again, so it still believes that coins is 5 on disk.
        // The hand-written text survives exactly as long as Save skips its write.
        Write(file, "{}\n");
        prefs.SetInt("coins", 5);  // the same value: still nothing new
        SaveOrFail(prefs);
        EXPECT_EQ(reads(), "{}\n");
        prefs.SetInt("coins", 6);
        SaveOrFail(prefs);
        EXPECT_EQ(Prefs(file).GetInt("coins"), 6);
    }
    {
        Prefs loaded(file);  // read whole: the file holds it already
        Write(file, "{}\n");
        SaveOrFail(loaded);
        EXPECT_EQ(reads(), "{}\n");
        loaded.SetInt("fuel", 1);  // a change writes the whole store, old entries too
        SaveOrFail(loaded);
        // The hand-written file had no coins entry, so the 6 can come only from what the loaded
        // store held in memory.
        const Prefs again(file);
        EXPECT_EQ(again.GetInt("coins"), 6);
        EXPECT_EQ(again.GetInt("fuel"), 1);
    }
}
