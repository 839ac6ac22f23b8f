#pragma once
// What the data controller needs of the cloud saved game: whether it may write there, the write
// itself, and the event that delivers the cloud copy's text after sign-in. The cloud data manager
// implements it on top of the games service; tests use a small fake.

#include <string>
#include <string_view>

#include "platform/engine/event.h"

class ICloudSaveService {
public:
    virtual ~ICloudSaveService() = default;

    // Signed in, with the app-data permission.
    virtual bool CanSaveToCloud() const = 0;
    // Stores `data` as the saved game `savedGameName`. Never waits for the answer.
    virtual void SaveToCloud(std::string_view savedGameName, std::string_view data) = 0;
    // Raised on the main thread with the cloud copy's stored text.
    engine::Event<std::string> AfterLoadDataEvent;
};
