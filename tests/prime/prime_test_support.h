#pragma once
// Shared by the prime tests: the number type, expected exception texts, and a way to fix the
// next draw of a pseudo-random generator.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bigint/long_int.h"
#include "codec/pseudo_random.h"

namespace quorvel::testing {

using Int = NLongInt<32768>;

// 2^k.
inline Int powerOfTwo(std::int32_t k) { return Int(1) << k; }

// Sets the register so that its next k output bits, read as randomBits does (first bit most
// significant), are `value`. The first 63 outputs of the degree-63 register are its state bits,
// bit 0 first. REQUIRES: k <= 63 and value < 2^k.
inline void scheduleBits(NPseudoRandomAlg<std::uint64_t>& generator, std::uint64_t value, unsigned k) {
    std::uint64_t state = 0;
    for (unsigned i = 0; i < k; ++i) {
        if ((value >> (k - 1 - i)) & 1) state |= std::uint64_t{1} << i;
    }
    generator.setState(state);
}

// Sets the register so that randomInRange(generator, low, high) draws `value` directly (no
// folding). REQUIRES: low <= value < high, high - low - 1 below 2^63.
inline void scheduleDraw(NPseudoRandomAlg<std::uint64_t>& generator, std::int32_t value, std::int32_t low,
                         std::int32_t high) {
    const auto span = static_cast<std::uint64_t>(high - low - 1);
    scheduleBits(generator, static_cast<std::uint64_t>(value - low), static_cast<unsigned>(std::bit_width(span)));
}

// One case of primality_test.json: the number (hex, big-endian two's complement) and whether it
// is prime ("valid"), composite ("invalid") or either ("acceptable": the negatives of primes).
// Source: Project Wycheproof (github.com/C2SP/wycheproof), testvectors_v1/ at commit
// dac1dd4729fd1f8dd9e1e9f3dce51d783da6c166, copied unchanged; Apache License 2.0 (LICENSE
// beside the file).
struct PrimalityVector {
    int tcId;
    Int value;
    std::string result;
};

inline std::vector<PrimalityVector> loadPrimalityVectors() {
    const char* root = std::getenv("VANTARO_VECTORS");
    std::ifstream in(std::string(root != nullptr ? root : "tests/vectors") + "/wycheproof/primality_test.json");
    std::vector<PrimalityVector> vectors;
    if (!in) {
        ADD_FAILURE() << "primality_test.json not found; VANTARO_VECTORS names the vector folder";
        return vectors;
    }
    const nlohmann::json file = nlohmann::json::parse(in);
    for (const auto& group : file.at("testGroups")) {
        for (const auto& test : group.at("tests")) {
            const std::string hex = test.at("value").get<std::string>();
            NOctetString octets;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                octets.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            }
            vectors.push_back({test.at("tcId").get<int>(), Int(octets, true), test.at("result").get<std::string>()});
        }
    }
    return vectors;
}

// Runs `call` and expects std::invalid_argument with exactly `text`.
template <class Call>
void expectInvalidArgument(Call call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

}  // namespace quorvel::testing
