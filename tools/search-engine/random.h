// The search engine's random numbers: xoshiro256** seeded through splitmix64, with bounded draws by
// multiplication, so a seed gives the same numbers on every machine and with every standard library.
#pragma once

#include <cstdint>

class CRandom {
public:
    explicit CRandom(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        for (std::uint64_t& word : m_aState)
            word = SplitMix(seed);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotate(m_aState[1] * 5, 7) * 9;
        const std::uint64_t t = m_aState[1] << 17;
        m_aState[2] ^= m_aState[0];
        m_aState[3] ^= m_aState[1];
        m_aState[1] ^= m_aState[2];
        m_aState[0] ^= m_aState[3];
        m_aState[2] ^= t;
        m_aState[3] = Rotate(m_aState[3], 45);
        return result;
    }

    // 0 .. n-1 for n >= 1.
    int Below(int n) { return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32); }

    // True with probability percent / 100.
    bool Chance(int percent) { return Below(100) < percent; }

    // Mixes `value` into `hash`: the seed of a question is made of the engine's seed and what it heard.
    static std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
        std::uint64_t state = hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
        return SplitMix(state);
    }

private:
    static std::uint64_t Rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& state) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t m_aState[4];
};
