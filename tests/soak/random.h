// A small seeded generator whose sequence is the same on every compiler and library, so that a
// session's seed replays it anywhere.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace soak {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t Next()  // splitmix64
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }  // both ends included
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T> T Pick(std::initializer_list<T> items) { return items.begin()[Below(static_cast<int>(items.size()))]; }
    template <class T> const T &Pick(const std::vector<T> &items) { return items[static_cast<size_t>(Below(static_cast<int>(items.size())))]; }

private:
    uint64_t state_;
};

}  // namespace soak
