#pragma once
// Runs a test body on each way the library can compute: with the processor's own instructions
// (AES and SHA instructions, vector extensions) and with its portable code.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

#include "bigint/processor.h"

namespace quorvel::testing {

// The products on 64-bit limbs with BMI2 and ADX take over where IFMA is missing: the path of
// processors that have every other feature.
inline constexpr unsigned withoutIfma = processor::featureAll & ~processor::featureAvx512Ifma;

// The body runs once with every feature the processor has, then with each of `between`
// (narrowed to what the processor has) that differs from the runs before, then with none; a
// failure names the run. Where the processor has none (or QUORVEL_PORTABLE hides them) it runs
// once.
template <class Body>
void forEachProcessorPath(Body&& body, std::initializer_list<unsigned> between = {}) {
    const unsigned all = processor::detectedFeatures();
    unsigned done[8];
    std::size_t count = 0;
    const auto run = [&](unsigned mask) {
        const unsigned features = mask & all;
        for (std::size_t i = 0; i < count; ++i) {
            if (done[i] == features) return;
        }
        if (count < std::size(done)) done[count++] = features;
        const processor::ScopedFeatures scoped(features);
        char label[64];
        std::snprintf(label, sizeof label, "processor features in use: 0x%x", features);
        SCOPED_TRACE(label);
        body();
    };
    run(all);
    for (const unsigned mask : between) run(mask);
    run(0);
}

}  // namespace quorvel::testing
