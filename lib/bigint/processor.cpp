#include "bigint/processor.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace quorvel::processor {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The registers whose state the operating system saves (XCR0): the vector extensions are of
// use only where it saves them.
unsigned long long savedStates() noexcept {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}
#endif

// From CPUID: leaf 1 (ECX) and leaf 7 (EBX, ECX), with XCR0 for the AVX and AVX-512 states.
unsigned readFeatures() noexcept {
    unsigned features = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return 0;
    const auto bit = [](unsigned reg, int n) { return ((reg >> n) & 1) != 0; };
    const bool sse41 = bit(c, 19);
    const bool osxsave = bit(c, 27);
    const bool aes = bit(c, 25) && bit(c, 1);  // AES-NI and PCLMULQDQ
    const unsigned long long xcr0 = osxsave ? savedStates() : 0;
    const bool avxState = (xcr0 & 0x6) == 0x6;      // SSE and AVX registers
    const bool avx512State = (xcr0 & 0xE6) == 0xE6;  // and the opmask and upper ZMM registers
    unsigned b7 = 0, c7 = 0;
    if (__get_cpuid_count(7, 0, &a, &b7, &c7, &d) == 0) b7 = c7 = 0;

    if (sse41 && aes) features |= featureAes;
    if (bit(c, 9)) features |= featureSsse3;
    if (sse41 && bit(b7, 29)) features |= featureSha;
    if (avxState && bit(c, 28) && bit(b7, 5)) features |= featureAvx2;
    const bool avx512f = avx512State && bit(b7, 16);
    if (avx512f) features |= featureAvx512;
    if (avx512f && bit(b7, 21) && bit(b7, 30) && bit(b7, 31)) features |= featureAvx512Ifma;  // IFMA, BW, VL
    if (avx512f && bit(c7, 9)) features |= featureVaes;
    if (bit(b7, 8) && bit(b7, 19)) features |= featureMulx;  // BMI2 and ADX
    if (bit(b7, 3) && bit(b7, 8)) features |= featureBmi2;   // BMI1 and BMI2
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
