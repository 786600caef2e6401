#pragma once
// What the entry boxes take, and so what the import keeps: amounts from -kMaxEntryAmount to
// kMaxEntryAmount, kilometres from 0 to kMaxKm.
#include <cstdint>

#include "common/money.h"

namespace vlx {

inline constexpr Money kMaxEntryAmount = Money::FromRaw(9999999999900LL);  // 999,999,999.99
inline constexpr std::int32_t kMaxKm = 999999;

}  // namespace vlx
