// Helpers for the deal-set tests: whole deal sets as flat vectors, and a temporary folder of real files.
#pragma once

#include "deals/dealset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using DealSet = int[kDealsPerSet][kPackSize];

// The untouched contents of an entry in tests that check what a reader leaves alone.
inline constexpr int kUntouched = 777;

inline void FillSet(DealSet& deals, int value) {
    for (auto& deal : deals)
        for (int& code : deal)
            code = value;
}

// The 486 entries in file order, so a failing comparison shows positions.
inline std::vector<int> Flat(const DealSet& deals) {
    std::vector<int> codes;
    for (const auto& deal : deals)
        codes.insert(codes.end(), std::begin(deal), std::end(deal));
    return codes;
}

inline void MakeSet(std::uint32_t seed, DealSet& deals) {
    CDealRandom random(seed);
    ShuffleDealSet(random, deals);
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class CTempDir {
public:
    CTempDir() {
        std::random_device device;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("karvelon-") + (test ? test->name() : "test") + "-" +
                           std::to_string(device()) + std::to_string(device());
        // Parameterised test names hold a '/', which must not become a subfolder.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                c = '_';
        m_dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(m_dir);
    }
    ~CTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    std::filesystem::path Path(const std::string& name) const { return m_dir / name; }

private:
    std::filesystem::path m_dir;
};
