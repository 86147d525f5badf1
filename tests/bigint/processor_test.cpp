/*
 * Checks the processor feature mask. detectedFeatures reports only bits inside featureAll, and
 * allowFeatures narrows any request to the detected bits. Nested ScopedFeatures objects narrow the
 * allowed set and put the earlier set back when they leave scope.
 */
#include "bigint/processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace quorvel::processor {
namespace {

TEST(Processor, AllowNarrowsToWhatTheProcessorHasAndScopesRestore) {
    const unsigned detected = detectedFeatures();
    EXPECT_EQ(detected & ~featureAll, 0u);
    // Allowing featureAll returns exactly the detected bits, which is also the state the scopes
    // must restore at the end.
    EXPECT_EQ(allowFeatures(featureAll), detected);
    {
        ScopedFeatures portable(0);
        EXPECT_EQ(allowedFeatures(), 0u);
        EXPECT_FALSE(usesFeature(featureAes));
        {
            ScopedFeatures aesOnly(featureAes);
            // The inner scope asks for AES alone but gets only what the processor has, so without
            // AES this is zero as well.
            EXPECT_EQ(allowedFeatures(), detected & featureAes);
        }
        EXPECT_EQ(allowedFeatures(), 0u);
    }
    EXPECT_EQ(allowedFeatures(), detected);
}

// Run once as it is and once more by CTest with QUORVEL_PORTABLE=1 set.
TEST(Processor, PortableRequestHidesEveryFeature) {
    const char* value = std::getenv("QUORVEL_PORTABLE");
    // Unset, empty and "0" all count as not portable; any other value turns the request on.
    const bool portable = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
    if (portable) {
        EXPECT_EQ(detectedFeatures(), 0u);
        EXPECT_EQ(allowFeatures(featureAll), 0u);
    }
    // Checked in both runs: no allowed bit lies outside the detected set.
    EXPECT_EQ(allowedFeatures() & ~detectedFeatures(), 0u);
}

}  // namespace
}  // namespace quorvel::processor
