#pragma once
// Which end of the car a wheel sits at: the wheelie and stoppie tests ask which axle is on the
// ground.

#include <cstdint>

enum class WheelAxle : int32_t { Front = 0, Rear = 1 };
