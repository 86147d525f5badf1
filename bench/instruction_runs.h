#pragma once
// Benchmarks of code that runs with or without the processor's own instructions: both sides
// are timed first without them and then as the processor has them, each run printing its own
// ratios. Some benchmarks add a run between the two with only some instructions masked on both
// sides (say IFMA, keeping AVX2, BMI2 and ADX), as processors without those have it.
//
// OpenSSL reads OPENSSL_ia32cap once, when libcrypto is loaded, and this library reads
// QUORVEL_PORTABLE when it first asks for the processor's features. So unless OPENSSL_ia32cap is
// set already, the program runs itself again with OpenSSL's capability bits masked and
// QUORVEL_PORTABLE=1 and waits for that run, then (where asked) once more with the partial masks
// on both sides (ours passed in VANTARO_BENCH_FEATURES), before its own. Set OPENSSL_ia32cap
// (and QUORVEL_PORTABLE or VANTARO_BENCH_FEATURES as wanted) to choose a single run.
//
// Where OpenSSL's masked run still has some instructions (SSSE3 for AES without the AES
// instructions), ours keeps the same ones: the masked run then narrows our features to `keep`
// (passed in VANTARO_BENCH_FEATURES) instead of running the portable code.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "bigint/processor.h"

namespace vantaro::bench {

namespace detail {

inline constexpr const char* capabilityVariable = "OPENSSL_ia32cap";
inline constexpr const char* featuresVariable = "VANTARO_BENCH_FEATURES";

inline constexpr const char* labelVariable = "VANTARO_BENCH_RUN";

// Runs this program again with the environment set as given (nullptr: unset) and waits for it.
inline void runAgain(const char* opensslMask, const char* portable, const char* features,
                     const char* label = nullptr) {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv(capabilityVariable, opensslMask, 1);
        if (portable != nullptr) setenv("QUORVEL_PORTABLE", portable, 1);
        if (features != nullptr) setenv(featuresVariable, features, 1);
        if (label != nullptr) setenv(labelVariable, label, 1);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace detail

// A run between the one without the instructions and the one as the processor has them:
// OpenSSL's capability bits masked by opensslMask, our features narrowed to `features`.
struct PartialRun {
    const char* opensslMask;
    unsigned features;
};

// Runs the masked run first (unless OPENSSL_ia32cap is set), then the partial one if given,
// and labels this run with what each library uses: `what` names the instructions, `feature`
// is ours among them. With `keep`, the masked run keeps those of our features instead of
// running the portable code.
inline bool runWithoutInstructionsFirst(const char* opensslMask, const char* what, quorvel::processor::Feature feature,
                                        const PartialRun* partial = nullptr, unsigned keep = 0) {
    if (std::getenv(detail::capabilityVariable) == nullptr) {
        const std::string kept = std::to_string(keep);
        detail::runAgain(opensslMask, keep == 0 ? "1" : nullptr, keep == 0 ? nullptr : kept.c_str());
        if (partial != nullptr) {
            const std::string features = std::to_string(partial->features);
            detail::runAgain(partial->opensslMask, nullptr, features.c_str());
        }
    }
    if (const char* features = std::getenv(detail::featuresVariable)) {
        quorvel::processor::allowFeatures(static_cast<unsigned>(std::strtoul(features, nullptr, 10)));
    }
    const char* mask = std::getenv(detail::capabilityVariable);
    benchmark::AddCustomContext(std::string("OpenSSL ") + what,
                                mask == nullptr ? "as the processor has them" : std::string("masked: ") + mask);
    char used[96];
    std::snprintf(used, sizeof used, "%s; features in use: 0x%x",
                  quorvel::processor::usesFeature(feature) ? "in use" : "not in use",
                  quorvel::processor::allowedFeatures());
    benchmark::AddCustomContext(std::string("quorvel ") + what, used);
    return true;
}

// One run of several: OpenSSL's capability mask and our feature set (0: the portable code,
// chosen with QUORVEL_PORTABLE=1 as in the run above).
struct instruction_run_type {
    const char* label;
    const char* opensslMask;
    unsigned features;
};

// Runs each of `before` in a child of its own, one after the other, unless OPENSSL_ia32cap is
// set already; then labels this run, which uses what the processor has (or, in a child, the
// run it was started for: VANTARO_BENCH_FEATURES holds its feature set and
// VANTARO_BENCH_RUN its label).
inline bool runInstructionRunsFirst(std::initializer_list<instruction_run_type> before, const char* what) {
    using detail::capabilityVariable;
    using detail::featuresVariable;
    using detail::labelVariable;
    if (std::getenv(capabilityVariable) == nullptr) {
        for (const instruction_run_type& run : before) {
            const std::string features = std::to_string(run.features);
            detail::runAgain(run.opensslMask, run.features == 0 ? "1" : nullptr, features.c_str(), run.label);
        }
    }
    if (const char* features = std::getenv(featuresVariable))
        quorvel::processor::allowFeatures(static_cast<unsigned>(std::strtoul(features, nullptr, 10)));
    const char* label = std::getenv(labelVariable);
    const char* mask = std::getenv(capabilityVariable);
    char ours[32];
    std::snprintf(ours, sizeof ours, "0x%x", quorvel::processor::allowedFeatures());
    benchmark::AddCustomContext("run", label == nullptr ? "as the processor has them" : label);
    benchmark::AddCustomContext(std::string("OpenSSL ") + what,
                                mask == nullptr ? "as the processor has them" : std::string("masked: ") + mask);
    benchmark::AddCustomContext(std::string("quorvel features in use"), ours);
    return true;
}

}  // namespace vantaro::bench
