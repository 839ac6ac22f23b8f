#pragma once
// Records that run happenings carry from the car and the track to whoever counts them (the stunt
// text, the stunt bonus, tasks and achievements), through the event hub.

#include <cstdint>

enum class GameOverCasesEnum : int32_t { RolledOver = 0, OutOfFuel = 1, Trigerred = 2, DriverDown = 3 };

enum class StuntEnum : int32_t { BackFlip = 0, FrontFlip = 1, Jump = 2, Wheelie = 3, Stoppie = 4 };

// One kind of flip, counted in turns of the car's spin during one flight.
struct Flip {
    StuntEnum StuntName = StuntEnum::BackFlip;
    float Precision = 0.8f;         // least dot product of the spin axis with the flip's axis
    int Count = 0;                  // turns completed in this flight
    float Progress = 0.0f;          // degrees turned toward the next turn
    float AngleThreshold = 320.0f;  // degrees that count as a turn
    bool IsDone() const { return Count > 0; }
};

// A stunt measured in whole units along the track: jumps, wheelies, stoppies.
struct DistanceDependsStunts {
    int TotalDistance = 0;  // all completed ones this run
    int Distance = 0;       // the current one
    int MaxDistance = 0;    // the longest completed one
};

// The breakable props of the tracks, by kind.
enum class InteractableObjectsEnum : int32_t {
    None = 0,
    Pumpkins = 1,
    Scarecrow = 2,
    WaterTower = 3,
    Box = 4,
    Barrel = 5,
    Fence = 6,
    Coop = 7,
    Barrier = 8,
    Outhouse = 9,
    Mailbox = 10,
    Hay = 11,
    ForSaleSign = 12,
    Wheelbarrow = 13,
    Barn = 14,
    Cairn = 15,
    CaveFormations = 16,
    Crystal = 17,
};
