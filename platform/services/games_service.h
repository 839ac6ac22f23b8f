#pragma once
// The games-service client: the player signs in (silently, or with one prompt), grants the game
// a storage permission, and keeps saved games by name in the service, read and written as bytes.
// Opening a saved game resolves a conflict between copies from different devices by itself, with
// the strategy the caller names. Every answer arrives in a later pump on the main thread.
//
// Two implementations: DesktopGamesService (a local profile and saved games kept as files; two
// game processes sharing a data folder act as two devices) and FakeGamesService (tests).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/services/service_files.h"

namespace services {

// Sign-in answers. 0 and 5 are the ones the game acts on; the rest are failures it ignores.
enum class SignInStatus {
    Success = 0,
    InternalError = 1,
    NetworkError = 2,
    DeveloperError = 3,
    SignInRequired = 4,  // a silent sign-in needs the player: nobody has signed in on this device
    Cancelled = 5,
    AlreadyInProgress = 6,
    Failed = 7,
    NotInitialized = 8,
};

// Saved-game request answers.
enum class SavedGameStatus {
    Success = 1,
    TimeoutError = -1,
    InternalError = -2,
    AuthenticationError = -3,
    BadInputError = -4,
};

const char* SignInStatusName(SignInStatus status);
const char* SavedGameStatusName(SavedGameStatus status);

enum class SignInMode { Silent, Interactive };
enum class DataSource { CacheOrNetwork, NetworkOnly };
enum class ConflictStrategy { LongestPlaytime, MostRecentlySaved };

struct SavedGameMetadata {
    std::string name;
    std::string description;
    double playedSeconds = 0.0;
    int64_t modifiedUnixMs = 0;
    bool isOpen = false;
    uint64_t revision = 0;  // which copy was opened; a commit from a stale copy is a conflict
};

// Fields left empty keep their stored value.
struct SavedGameUpdate {
    std::optional<std::string> description;
    std::optional<double> playedSeconds;
};

class GamesServiceClient {
public:
    using SignInCallback = std::function<void(SignInStatus)>;
    using OpenCallback = std::function<void(SavedGameStatus, const SavedGameMetadata&)>;
    // `bytes` is nullopt when the saved game holds no data at all (never committed).
    using ReadCallback = std::function<void(SavedGameStatus, const std::optional<Bytes>& bytes)>;
    using CommitCallback = std::function<void(SavedGameStatus, const SavedGameMetadata&)>;
    using DeleteCallback = std::function<void(SavedGameStatus)>;

    virtual ~GamesServiceClient() = default;

    virtual bool IsSupported() const = 0;
    // Initialises the service and makes it the one the game uses.
    virtual void Activate() = 0;

    virtual void SignIn(SignInMode mode, SignInCallback done) = 0;
    virtual void SignOut() = 0;
    virtual bool IsSignedIn() const = 0;
    virtual std::string PlayerId() const = 0;

    virtual bool HasPermission(const std::string& scope) const = 0;
    virtual void RequestPermission(const std::string& scope, SignInCallback done) = 0;

    virtual void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                               OpenCallback done) = 0;
    virtual void ReadSavedGame(const SavedGameMetadata& game, ReadCallback done) = 0;
    // Writes `bytes` to an opened saved game and closes it.
    virtual void CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, Bytes bytes,
                                 CommitCallback done) = 0;
    virtual void DeleteSavedGame(const SavedGameMetadata& game, DeleteCallback done = {}) = 0;
};

// UTF-8 text to bytes and back, unchanged.
Bytes TextToBytes(std::string_view text);
std::string BytesToText(const Bytes& bytes);

}  // namespace services
