#pragma once
// The ranges of the save's numbers, and arithmetic on balances that saturates instead of
// wrapping. Coins, hard currency and experience live in [0, kMaxBalance]: far above what play
// can earn, and far enough below 2^31 that no sum of two balances in 64 bits comes near it.

#include <algorithm>
#include <cstdint>

#include "core/security/safe_int.h"

inline constexpr int32_t kMaxBalance = 2'000'000'000;  // also the ceiling of every count
inline constexpr int32_t kMaxComponentGrade = 20;
inline constexpr int32_t kMaxEquipmentLevel = 10;

inline int32_t ClampBalance(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, kMaxBalance)); }

// `balance` changed by `change` (negative spends), held inside [0, kMaxBalance].
inline Security::SafeInt AddToBalance(Security::SafeInt balance, int64_t change) {
    return Security::SafeInt(ClampBalance(int64_t(balance.GetValue()) + change));
}
