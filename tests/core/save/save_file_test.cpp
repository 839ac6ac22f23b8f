// The stored form of a save: the cipher's vectors, agreement with a standard tool, the file's
// round trip, and what happens to files that cannot be read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/save/save_cipher.h"
#include "core/save/save_data.h"
#include "core/save/save_json.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Security::AESEncryption;
using Security::AesSettings;

// The settings come back by reference, so a test that needs different ones copies them first and
// changes the copy.
const AesSettings& Game() { return SaveCipherSettings(); }

// A fixture that cannot be read gives empty text rather than a failure, which is why the
// played-save test asserts that its text is not empty before relying on it.
std::string FixtureText(const std::string& name) {
    return engine::ReadFile(std::string(TW_FIXTURES_DIR) + "/save/" + name).value_or("");
}

// ASSERT_TRUE returns from the function it stands in, so it needs a void function, and a failed
// write ends only this helper: the calling test is marked failed but runs on.
void Write(const fs::path& path, const std::string& text) { ASSERT_TRUE(engine::WriteFileAtomic(path, text)); }

// Two lower-case digits per byte, high half first and nothing between them: 0xfb gives "fb". The
// tool takes its key and vector in this form, and its derived key is brought to the same form
// before the two are compared.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The shell's exit status is 0 only if the command was found and ran. Its output is thrown away so
// that the test log stays readable.
bool HaveOpenSsl() { return std::system("openssl version > /dev/null 2>&1") == 0; }

// Tests save the result of one call and compare it with the text of another, so every call has to
// give the same values. Nothing random or taken from the clock belongs here.
DataContainer SomeProgress() {
    DataContainer d;
    d.Coins = Security::SafeInt(4321);
    d.ActiveVehicle = CarsEnum::Hotrod;
    d.IsIntroFinished = true;
    d.TrackSaves.push_back({Security::SafeInt(1500), Security::SafeInt(200), {}, TrackState::Unlocked});
    d.PlayTime = 33.25f;
    return d;
}

TEST(SaveCipher, KnownVectorsAndPadding) {
    // Two bytes are filled up to one block of 16, and 16 bytes make 24 Base64 characters with "=="
    // at the end. A change of key, vector, mode or padding would change this text, and files
    // already written would no longer load.
    EXPECT_EQ(AESEncryption::EncryptString("{}", Game()), "NO7KvxfEEPnFJR/K4GuOjw==");
    EXPECT_EQ(AESEncryption::EncryptString("", Game()), "");
    // The fallback "x" tells a failed decryption from one that succeeded with empty text.
    EXPECT_EQ(AESEncryption::DecryptString("", Game()).value_or("x"), "");

    const std::string sixteen = R"({"Coins":123456})";  // 16 bytes
    ASSERT_EQ(sixteen.size(), 16u);
    const auto one = AESEncryption::FromBase64(AESEncryption::EncryptString(sixteen, Game()));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 16u);  // no padding block

    const std::string seventeen = sixteen + " ";
    const auto two = AESEncryption::FromBase64(AESEncryption::EncryptString(seventeen, Game()));
    ASSERT_TRUE(two);
    // 17 bytes round up to two blocks, 2 * 16 = 32, which leaves 15 bytes to fill.
    ASSERT_EQ(two->size(), 32u);
    size_t count = 0;
    // DecryptByteArray leaves the fill in place, so count is 32 and the last 15 bytes can be
    // checked to be zeros. DecryptString is the call that takes them off.
    const auto plain = AESEncryption::DecryptByteArray(*two, count, Game());
    ASSERT_TRUE(plain);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(std::string(plain->begin(), plain->begin() + 17), seventeen);
    EXPECT_EQ(std::vector<uint8_t>(plain->begin() + 17, plain->end()), std::vector<uint8_t>(15, 0));

    // The text comes back exactly, padding gone.
    EXPECT_EQ(AESEncryption::DecryptString(AESEncryption::EncryptString(seventeen, Game()), Game()).value_or(""),
              seventeen);
    // The check mark is three bytes, all above 127, so this text fails if characters are counted
    // instead of bytes or if bytes are changed on the way.
    const std::string unicode = "{\"Name\":\"Öl-Wechsel \xe2\x9c\x93\"}";
    EXPECT_EQ(AESEncryption::DecryptString(AESEncryption::EncryptString(unicode, Game()), Game()).value_or(""),
              unicode);
}

TEST(SaveCipher, EachSettingsKeepTheirOwnKeyAcrossThreads) {
    // Another set of settings in turn with the game's: every text must be the one its own key gives.
    AesSettings other = Game();
    // Only the password differs; salt and vector stay the game's. A different text can therefore
    // come only from a different derived key.
    other.Password = "another-password";
    const std::string otherText = AESEncryption::EncryptString("{}", other);
    ASSERT_FALSE(otherText.empty());
    ASSERT_NE(otherText, "NO7KvxfEEPnFJR/K4GuOjw==");
    // One counter per thread: each thread writes its own element, so no lock is needed, and the
    // vector is read only after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads start. The rest is
        // captured by reference and outlives the threads, which are joined before the test goes
        // on.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Threads 0 and 2 begin with the game's settings, 1 and 3 with the other, and each
                // changes over every round. Both keys are thus wanted at the same time, which
                // would show a key shared between settings.
                const bool game = (i + t) % 2 == 0;
                const std::string text = AESEncryption::EncryptString("{}", game ? Game() : other);
                if (text != (game ? "NO7KvxfEEPnFJR/K4GuOjw==" : otherText)) ++wrong[size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(AESEncryption::DecryptString(otherText, other).value_or(""), "{}");
    // This asks for a different text, not for a failure: CBC has no check of its own, so the wrong
    // key may well decrypt to meaningless bytes.
    EXPECT_NE(AESEncryption::DecryptString(otherText, Game()).value_or(""), "{}");
}

TEST(SaveCipher, Base64IsStrict) {
    const std::vector<uint8_t> bytes = {0xfb, 0xff, 0x00, 0x10};
    // The bytes are chosen to give both '+' and '/', which pins the standard alphabet. Four bytes
    // are one group of three and one left over, hence the "==".
    EXPECT_EQ(AESEncryption::ToBase64(bytes), "+/8AEA==");
    EXPECT_EQ(AESEncryption::FromBase64("+/8AEA==").value_or(std::vector<uint8_t>{}), bytes);
    // In turn: a length that is no multiple of four, a space, three padding signs, a character of
    // the URL alphabet, padding at the start, and padding followed by more text.
    for (const char* bad : {"+/8AEA=", "+/8A EA=", "+/8AE===", "+/8A-A==", "=/8AEA==", "+/8AEA=A"}) {
        EXPECT_FALSE(AESEncryption::FromBase64(bad)) << bad;
    }
}

TEST(SaveCipher, AgreesWithTheStandardTool) {
    if (!HaveOpenSsl()) GTEST_SKIP() << "the openssl command is not installed";
    testing_support::TempDir dir;
    const AesSettings& s = Game();
    const auto key = AESEncryption::DeriveKey(Game());
    ASSERT_TRUE(key);

    // The tool derives the same key from the settings' values.
    const std::string kdf = "openssl kdf -keylen 16 -kdfopt digest:SHA1 -kdfopt 'pass:" + s.Password +
                            "' -kdfopt 'salt:" + s.SaltKey + "' -kdfopt iter:1000 PBKDF2 | tr -d ':\\n' > " +
                            (dir / "key").string();
    // The status is that of tr, the last command of the pipe. If openssl itself fails, the key
    // file holds no key and the comparison below fails instead.
    ASSERT_EQ(std::system(kdf.c_str()), 0);
    std::string toolKey = engine::ReadFile(dir / "key").value_or("");
    // The tool prints its hex in upper case. The cast is needed because tolower is undefined for
    // negative char values.
    for (char& c : toolKey) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(toolKey, Hex(*key));

    const std::string iv = Hex(std::vector<uint8_t>(s.VIKey.begin(), s.VIKey.end()));
    // The tool pads by PKCS#7 unless told otherwise; -nopad turns that off, since the game fills
    // with zeros. The same command serves both ways: with -d it decrypts, without it encrypts.
    const std::string cipher = "openssl enc -aes-128-cbc -nopad -K " + Hex(*key) + " -iv " + iv;

    // A save written by the game decrypts with the tool.
    std::string stored;
    ASSERT_TRUE(SaveData::Save(dir / "game_data.json", SomeProgress(), stored));
    const std::string decrypt =
        "base64 -d " + (dir / "game_data.json").string() + " | " + cipher + " -d > " + (dir / "plain").string();
    ASSERT_EQ(std::system(decrypt.c_str()), 0);
    // With -nopad the zero fill stays in the output. Stripping it loses nothing of the text, as
    // the JSON ends in a brace.
    std::string plain = engine::ReadFile(dir / "plain").value_or("");
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    EXPECT_EQ(plain, SaveToJsonText(SomeProgress()));

    // A save the tool made loads in the game.
    std::string json = R"({"Coins":{"offset":-3,"value":97},"ActiveVehicle":9,"PityCounter":4,"PlayTime":2})";
    // Rounds up to whole blocks, which the tool demands under -nopad: the 81 characters become (81
    // + 15) / 16 * 16 = 96, the last 15 of them zeros.
    json.resize((json.size() + 15) / 16 * 16, '\0');
    { std::ofstream(dir / "made", std::ios::binary) << json; }
    // base64 breaks its lines at 76 characters by default, and these 96 bytes make 128. -w0 keeps
    // them on one line, as the game writes its own saves.
    const std::string encrypt =
        cipher + " -in " + (dir / "made").string() + " | base64 -w0 > " + (dir / "tool_save.json").string();
    ASSERT_EQ(std::system(encrypt.c_str()), 0);
    SaveLoadResult loaded = SaveData::Load(dir / "tool_save.json");
    ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << loaded.error;
    // The masked pair reads as value minus offset: 97 - (-3) = 100.
    EXPECT_EQ(loaded.data->Coins.GetValue(), 100);
    EXPECT_EQ(loaded.data->ActiveVehicle, CarsEnum::Hotrod);
    EXPECT_EQ(loaded.data->PityCounter, 4);

    // And the committed fixture, made the same way, does too.
    Write(dir / "fixture.json", FixtureText("good_save.txt"));
    loaded = SaveData::Load(dir / "fixture.json");
    ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << loaded.error;
    EXPECT_EQ(loaded.data->Coins.GetValue(), 500);
    EXPECT_EQ(loaded.data->ActiveVehicle, CarsEnum::VWT1);
}

// A save the game wrote after an intro and two runs: it loads, and written again it is the same
// file to the byte, so the stored form has not moved since.
TEST(SaveFile, APlayedSaveLoadsAndIsWrittenBackUnchanged) {
    const std::string stored = FixtureText("played_save.txt");
    ASSERT_FALSE(stored.empty());
    const std::string plain = AESEncryption::DecryptString(stored, Game()).value_or("");
    // rfind from position 0 tries only the start of the text, so this is a prefix test.
    EXPECT_EQ(plain.rfind("{\"ActiveTrack\":1,\"Coins\":{", 0), 0u) << plain.substr(0, 40);

    testing_support::TempDir dir;
    Write(dir / "game_data.json", stored);
    SaveLoadResult loaded = SaveData::Load(dir / "game_data.json");
    ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << loaded.error;
    EXPECT_TRUE(loaded.data->IsIntroFinished);
    EXPECT_EQ(loaded.data->ActiveTrack, 1);
    EXPECT_GT(loaded.data->Coins.GetValue(), 1000);
    // The JSON is compared before the encrypted text, so a failure shows whether the records or
    // the cipher moved.
    EXPECT_EQ(SaveToJsonText(*loaded.data), plain);
    EXPECT_EQ(AESEncryption::EncryptString(SaveToJsonText(*loaded.data), Game()), stored);
}

TEST(SaveFile, WrittenAndReadBackIsTheSameContainer) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    // No file at all has its own status, so a first start is not taken for a damaged save.
    EXPECT_EQ(SaveData::Load(path).status, SaveLoadStatus::Missing);

    std::string first, second;
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), first));
    EXPECT_EQ(engine::ReadFile(path).value_or(""), first);
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), second));
    EXPECT_EQ(first, second);  // fixed vector, masks kept: the same text
    EXPECT_EQ(first.find('\n'), std::string::npos);

    SaveLoadResult loaded = SaveData::Load(path);
    ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << loaded.error;
    EXPECT_EQ(SaveToJsonText(*loaded.data), SaveToJsonText(SomeProgress()));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::none);

    // The text Save hands back can be read without any file, which is what a copy held in the
    // cloud needs.
    const auto cloud = SaveData::StringToData(first);
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->Coins.GetValue(), 4321);
    std::string why;
    // Both failing calls write to the same string, so the check after them sees the reason of the
    // second one only.
    EXPECT_FALSE(SaveData::StringToData("", &why));
    EXPECT_FALSE(SaveData::StringToData("%%%", &why));
    EXPECT_EQ(why, "the text is not Base64");
}

// The reason is a fragment, looked for both in the error Load returns and in the log of the
// recovery. The text may be long or empty, so it is held as a string of its own.
struct BadSave {
    const char* name;
    std::string text;
    const char* reason;
};

std::vector<BadSave> BadSaves() {
    const std::string good = FixtureText("good_save.txt");
    // The cases fail at different stages: size, Base64, block length, decryption, JSON, member
    // values. The cut at 32 characters leaves eight whole quads, which decode to 24 bytes, a block
    // and a half. The huge file is one byte over the limit.
    return {
        {"truncated Base64", FixtureText("truncated_base64.txt"), "not Base64"},
        {"cut at a whole quad", good.substr(0, 32), "not whole cipher blocks"},
        {"wrong key", FixtureText("wrong_key.txt"), "wrong key"},
        {"broken JSON", FixtureText("broken_json.txt"), "wrong key, or damaged"},
        {"wrong member type", FixtureText("wrong_type.txt"), "Coins"},
        {"car outside the enum", FixtureText("bad_enum.txt"), "ActiveVehicle: 42 is not a CarsEnum"},
        {"empty file", "", "empty"},
        {"huge file", std::string(kMaxSaveFileBytes + 1, 'A'), "more than a save can be"},
        {"empty container", AESEncryption::EncryptString("{}", Game()), "not a save"},
        {"foreign container", AESEncryption::EncryptString(R"({"Foo":1,"Coins":{"offset":0,"value":5}})", Game()),
         "not a save"},
        {"nested too deep", AESEncryption::EncryptString(std::string(5000, '['), Game()), "nested deeper than 64"},
    };
}

TEST(SaveFile, UnreadableSaveIsKeptAsideAndNeverWrittenOver) {
    for (const BadSave& bad : BadSaves()) {
        SCOPED_TRACE(bad.name);
        testing_support::TempDir dir;
        const fs::path path = dir / "game_data.json";
        Write(path, bad.text);

        // Load only reports and leaves the file where it is; the recovery below still has to find
        // it there to move it aside.
        SaveLoadResult direct = SaveData::Load(path);
        EXPECT_EQ(direct.status, SaveLoadStatus::Unreadable);
        EXPECT_NE(direct.error.find(bad.reason), std::string::npos) << direct.error;

        // The capture starts after the direct Load, so the single error line counted below belongs
        // to the recovery alone.
        engine::LogCapture log;
        SaveLoadResult recovered = SaveData::LoadWithRecovery(path);
        EXPECT_EQ(recovered.status, SaveLoadStatus::Unreadable);
        EXPECT_FALSE(recovered.data);
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "game_data.json cannot be read"), 1);
        EXPECT_TRUE(log.Contains(bad.reason));
        EXPECT_TRUE(log.Contains("kept as game_data.json.bad-1"));

        // The bytes are all still there, and a new save goes beside them.
        const fs::path aside = dir / "game_data.json.bad-1";
        // The read limit is raised because the huge case is one byte over the usual one. The
        // fallback "?" keeps a missing file from passing for the empty case.
        EXPECT_EQ(engine::ReadFile(aside, kMaxSaveFileBytes + 16).value_or("?"), bad.text);
        std::string stored;
        ASSERT_TRUE(SaveData::Save(path, SomeProgress(), stored));
        EXPECT_EQ(engine::ReadFile(aside, kMaxSaveFileBytes + 16).value_or("?"), bad.text);
        EXPECT_EQ(SaveData::Load(path).status, SaveLoadStatus::Loaded);
    }
}

TEST(SaveFile, SavingOverAnUnreadableFileMovesItAsideFirst) {
    // A file of the wrong key, and one that decrypts to an empty container: neither is a save.
    for (const std::string& bad : {FixtureText("wrong_key.txt"), AESEncryption::EncryptString("{}", Game())}) {
        testing_support::TempDir dir;
        const fs::path path = dir / "game_data.json";
        Write(path, bad);
        engine::LogCapture log;
        std::string stored;
        // Nothing was loaded first, so Save itself has to look at the file it is about to replace.
        ASSERT_TRUE(SaveData::Save(path, SomeProgress(), stored));
        EXPECT_EQ(engine::ReadFile(dir / "game_data.json.bad-1").value_or(""), bad);
        EXPECT_FALSE(fs::exists(SaveData::BackupPath(path)));  // a bad file never becomes the backup
        EXPECT_TRUE(log.Contains("cannot be read"));
    }
}

TEST(SaveFile, BackupHoldsThePreviousGoodSaveAndStandsInForABadOne) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    DataContainer older = SomeProgress();
    DataContainer newer = SomeProgress();
    newer.Coins = Security::SafeInt(9999);
    std::string stored;
    ASSERT_TRUE(SaveData::Save(path, older, stored));
    // The first save had no file before it, so there is nothing to back up yet.
    EXPECT_FALSE(fs::exists(SaveData::BackupPath(path)));
    ASSERT_TRUE(SaveData::Save(path, newer, stored));
    EXPECT_EQ(SaveData::Load(SaveData::BackupPath(path)).data->Coins.GetValue(), 4321);

    // The main file is damaged: the backup loads, the damaged file is kept.
    Write(path, stored.substr(0, stored.size() / 2));
    engine::LogCapture log;
    SaveLoadResult loaded = SaveData::LoadWithRecovery(path);
    ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded);
    // The status is Loaded whichever file was used; 4321 rather than 9999 shows that it was the
    // backup.
    EXPECT_EQ(loaded.data->Coins.GetValue(), 4321);
    EXPECT_TRUE(log.Contains("loaded the backup"));
    EXPECT_TRUE(fs::exists(dir / "game_data.json.bad-1"));

    // Both unreadable: nothing loads, both are kept.
    Write(path, "garbage!");
    Write(SaveData::BackupPath(path), "more garbage");
    loaded = SaveData::LoadWithRecovery(path);
    EXPECT_FALSE(loaded.data);
    // The first damaged file already holds bad-1, so this one gets the next number. The backup is
    // counted under its own name and starts at 1.
    EXPECT_TRUE(fs::exists(dir / "game_data.json.bad-2"));
    EXPECT_TRUE(fs::exists(dir / "game_data.json.bak.bad-1"));
}

// Two paths with the same inode number on one file system are the same file, which equal contents
// could not prove. A path that cannot be examined gives 0.
ino_t Inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SaveFile, TheBackupIsThePreviousFileItselfNotACopy) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    const fs::path backup = SaveData::BackupPath(path);
    std::string first, second;
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), first));
    const ino_t firstFile = Inode(path);
    DataContainer newer = SomeProgress();
    newer.Coins = Security::SafeInt(9999);
    ASSERT_TRUE(SaveData::Save(path, newer, second));
    EXPECT_EQ(Inode(backup), firstFile);
    EXPECT_NE(Inode(path), firstFile);
    EXPECT_EQ(engine::ReadFile(backup).value_or(""), first);

    // A write that stopped after the backup was made leaves both names on one file; the next
    // save still leaves a good backup and no stray name behind.
    ASSERT_EQ(::unlink(backup.c_str()), 0);
    // Both names now lead to one file. POSIX rename does nothing when its two names are already
    // the same file, so a save that relied on it here could leave its temporary name behind.
    ASSERT_EQ(::link(path.c_str(), backup.c_str()), 0);
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), first));
    EXPECT_EQ(engine::ReadFile(backup).value_or(""), second);
    EXPECT_EQ(engine::ReadFile(path).value_or(""), first);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order. The whole listing is compared, so any leftover file
    // fails the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game_data.json", "game_data.json.bak"}));
}

TEST(SaveFile, ASaveChangedBehindTheGameIsCheckedAgainEvenWithItsSizeAndTimeKept) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    std::string stored;
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), stored));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // Damaged in place: same file, same size, and its time set back to what it was.
    std::string damaged = stored;
    // Picks a character that surely differs from the one there. The line after it puts four
    // characters outside the Base64 alphabet at the front, so the text cannot decode, and four for
    // four keeps the length.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    damaged.replace(0, 4, "%%%%");
    {
        // Opening for both reading and writing keeps the existing file and does not empty it. The
        // block closes it before the times are set back, as a later flush would move them again.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(damaged.data(), std::streamsize(damaged.size()));
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    engine::LogCapture log;
    // A check that trusted size and modification time would take this for the good file written
    // above and make it the backup.
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), stored));
    EXPECT_EQ(engine::ReadFile(dir / "game_data.json.bad-1").value_or(""), damaged);
    EXPECT_FALSE(fs::exists(SaveData::BackupPath(path)));
    EXPECT_TRUE(log.Contains("cannot be read"));
}

TEST(SaveFile, LeftoverTemporariesOfACutWriteAreRemovedOnLoad) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    std::string stored;
    ASSERT_TRUE(SaveData::Save(path, SomeProgress(), stored));
    Write(dir / "game_data.json.tmp-AbC123", "half a sa");
    // The same ending on another file's name: the cleaning must go by the save's own name, not by
    // the ".tmp-" part alone.
    Write(dir / "other.json.tmp-AbC123", "not ours");
    EXPECT_EQ(SaveData::LoadWithRecovery(path).status, SaveLoadStatus::Loaded);
    EXPECT_FALSE(fs::exists(dir / "game_data.json.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(dir / "other.json.tmp-AbC123"));
}

}  // namespace
