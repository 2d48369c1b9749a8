#pragma once
// The engine's one pseudo-random generator. A linear congruential step on a 32-bit state; the draw
// is the high half of state * range with range read as unsigned, so a negative range draws from
// 2^32 + range and the signed result may be negative or large.
//
// The pencil and bilateral filters seed it with 1969 at their start: the same photo and settings
// then always give the same drawing, and the order of calls is part of each filter's result.

#include <cstdint>

namespace gr {

struct RandomState {
    static constexpr std::uint32_t kMultiplier = 134775813u;
    static constexpr std::uint32_t kIncrement = 1u;
    static constexpr std::uint32_t kFilterSeed = 1969u;

    std::uint32_t value = 0;
};

// Advances the state once and draws a number in 0..range-1 (for range >= 1).
inline std::int32_t PseudoRandom(RandomState& state, std::int32_t range) {
    state.value = state.value * RandomState::kMultiplier + RandomState::kIncrement;
    const std::uint64_t product = static_cast<std::uint64_t>(state.value) *
                                  static_cast<std::uint64_t>(static_cast<std::uint32_t>(range));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 32));
}

// The affine map state -> a * state + c (mod 2^32) that n generator steps amount to. Steps compose,
// so a filter can jump ahead to the draws of any block and compute blocks out of order.
struct RandomJump {
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;

    static RandomJump steps(std::uint64_t n) {
        RandomJump result;                                                    // identity
        RandomJump power{RandomState::kMultiplier, RandomState::kIncrement};  // one step
        while (n != 0) {
            if (n & 1u) result = power.after(result);
            power = power.after(power);
            n >>= 1;
        }
        return result;
    }
    // This jump applied after `first`.
    RandomJump after(const RandomJump& first) const {
        return {multiplier * first.multiplier, multiplier * first.increment + increment};
    }
    std::uint32_t apply(std::uint32_t state) const { return multiplier * state + increment; }
};

}  // namespace gr
