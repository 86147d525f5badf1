#include "bigint/processor.h"

#include <cstdlib>
#include <cstring>

namespace quorvel::processor {

namespace {

unsigned readFeatures() noexcept {
    unsigned features = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("sse4.1");
    if (sse41 && __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul")) features |= featureAes;
    if (sse41 && __builtin_cpu_supports("sha")) features |= featureSha;
    if (__builtin_cpu_supports("avx2")) features |= featureAvx2;
    if (__builtin_cpu_supports("avx512f")) features |= featureAvx512;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
        features |= featureAvx512Ifma;
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vaes")) features |= featureVaes;
    if (__builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx")) features |= featureMulx;
#endif
    return features;
}

bool portableRequested() noexcept {
    const char* value = std::getenv("QUORVEL_PORTABLE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

unsigned detectedFeatures() noexcept {
    static const unsigned features = portableRequested() ? 0u : readFeatures();
    return features;
}

namespace detail {
unsigned readAllowed() noexcept {
    unsigned expected = unread;
    const unsigned features = detectedFeatures();
    // Only the first question stores; a set allowed since then stays.
    allowed.compare_exchange_strong(expected, features, std::memory_order_relaxed);
    return allowed.load(std::memory_order_relaxed);
}
}  // namespace detail

unsigned allowFeatures(unsigned mask) noexcept {
    const unsigned features = mask & detectedFeatures();
    detail::allowed.store(features, std::memory_order_relaxed);
    return features;
}

}  // namespace quorvel::processor
