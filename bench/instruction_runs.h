#pragma once
// Benchmarks of code that runs with or without the processor's own instructions: both sides
// are timed first without them and then as the processor has them, each run printing its own
// ratios.
//
// OpenSSL reads OPENSSL_ia32cap once, when libcrypto is loaded, and this library reads
// QUORVEL_PORTABLE when it first asks for the processor's features. So unless OPENSSL_ia32cap is
// set already, the program runs itself again with OpenSSL's capability bits masked and
// QUORVEL_PORTABLE=1 and waits for that run before its own. Set OPENSSL_ia32cap (and
// QUORVEL_PORTABLE as wanted) to choose a single run.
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
#include <iterator>
#include <string>
#include <vector>

#include "bigint/processor.h"

namespace vantaro::bench {

// Runs the masked run first (unless OPENSSL_ia32cap is set) and labels this run with what
// each library uses: `what` names the instructions, `feature` is ours among them.
inline bool runWithoutInstructionsFirst(const char* opensslMask, const char* what,
                                        quorvel::processor::Feature feature, unsigned keep = 0) {
    constexpr const char* capabilityVariable = "OPENSSL_ia32cap";
    constexpr const char* keepVariable = "VANTARO_BENCH_FEATURES";
    if (std::getenv(capabilityVariable) == nullptr) {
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
            if (keep == 0) {
                setenv("QUORVEL_PORTABLE", "1", 1);
            } else {
                setenv(keepVariable, std::to_string(keep).c_str(), 1);
            }
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv("/proc/self/exe", argv.data());
            std::_Exit(127);
        }
        if (child > 0) waitpid(child, nullptr, 0);
    }
    const char* mask = std::getenv(capabilityVariable);
    if (const char* kept = std::getenv(keepVariable); mask != nullptr && kept != nullptr) {
        quorvel::processor::allowFeatures(static_cast<unsigned>(std::strtoul(kept, nullptr, 10)));
    }
    benchmark::AddCustomContext(std::string("OpenSSL ") + what,
                                mask == nullptr ? "as the processor has them" : std::string("masked: ") + mask);
    char features[64];
    std::snprintf(features, sizeof features, " (features in use 0x%x)", quorvel::processor::allowedFeatures());
    benchmark::AddCustomContext(std::string("quorvel ") + what,
                                std::string(quorvel::processor::usesFeature(feature) ? "in use" : "not in use") + features);
    return true;
}

}  // namespace vantaro::bench
