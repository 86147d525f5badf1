#pragma once
// Runs a test body on each way the library can compute: with the processor's own instructions
// (SHA extensions and the like) and with the portable code.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bigint/processor.h"

namespace quorvel::testing {

// The body runs once with every feature the processor has, then once with none; where the
// processor has none (or QUORVEL_PORTABLE hides them) the two are the same and it runs once.
template <class Body>
void forEachProcessorPath(Body&& body) {
    for (const unsigned mask : {unsigned{processor::featureAll}, 0u}) {
        processor::ScopedFeatures features(mask);
        char label[64];
        std::snprintf(label, sizeof label, "processor features in use: 0x%x", processor::allowedFeatures());
        SCOPED_TRACE(label);
        body();
        if (processor::detectedFeatures() == 0) break;
    }
}

}  // namespace quorvel::testing
