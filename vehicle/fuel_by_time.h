#pragma once
// The car's tank. The vehicle controller owns it and updates it after the power train each
// physics step. It drains with the throttle while the run is going, never before the player has
// first touched a pedal, and refuses engine starts while empty. An empty tank stops the engine;
// the car coasts on, and the run ends out of fuel once the car has slowed to a crawl or rolls
// back, so a last downhill stretch still counts.

#include "platform/vehicle/vehicle_controller.h"

class FuelByTime final : public vehicle_pkg::IVehicleFuelModule {
public:
    // Forward speed (m/s along world z) at or below which an empty car counts as stopped.
    static constexpr float kStoppedSpeed = 0.5f;

    float capacity = 10.0f;       // tank size; the fuel grade sets it
    float Multiplier = 2.0f;      // use per second per unit of throttle on the ground
    float IdleMultiplier = 0.2f;  // use per second with no pedal, or in the air
    float efficiency = 1.0f;      // divides the use; the engine grade sets it, kept above 0
    float amount = 0.0f;          // fuel in the tank, never below 0
    vehicle_pkg::VehicleController* vc = nullptr;
    bool accelPressed = false;  // a pedal has been touched this run
    float multiplier = 0.0f;    // use rate of the latest step

    // Keeps the controller, empties the tank and stops the engine; the fuel grade fills it.
    void Initialize(vehicle_pkg::VehicleController& controller) override;
    // One physics step of use.
    void Update() override;
    // Fills the tank and starts the engine when it is off.
    void Reset() override;

    // The tank drains and gates the engine: not while paused (the launch, the intro), nor after
    // it has ended the run.
    bool UseFuel() const { return pauses_ == 0 && !endedRun_; }
    bool HasFuel() const { return !UseFuel() || amount > 0.0f; }
    bool FuelEmpty() const override { return !HasFuel(); }
    // 0..1 for the fuel bar; 0 for a tank of no size.
    float FuelPercentage() const;
    float Level() const override { return FuelPercentage(); }
    void SetLevel(float share) override;

    void Pause() override { ++pauses_; }
    void Resume() override;
    bool Paused() const override { return pauses_ > 0; }

private:
    int pauses_ = 0;
    // Set when this tank ended the run; a revived run drains again.
    bool endedRun_ = false;
};
