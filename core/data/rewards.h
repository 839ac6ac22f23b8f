#pragma once
// What a task, a daily reward or an offer pays: a currency and an amount of it.

#include <cstdint>

enum class CurrencyType : int32_t { Soft = 0, Hard = 1, Experience = 2, LootBox = 3, Ads = 4 };

struct TaskReward {
    CurrencyType currency = CurrencyType::Soft;
    int value = 0;

    TaskReward() = default;
    TaskReward(CurrencyType c, int v) : currency(c), value(v) {}
};
