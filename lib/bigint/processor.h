#pragma once
// The processor's own instructions that the library can use in place of its portable code:
// AES and carry-less multiplication for the block ciphers (or SSSE3's byte shuffles where the
// AES instructions are missing), the SHA extensions for SHA-1 and SHA-256, AVX2 with the BMI
// rotates and bit operations for the SHA digests on processors without those extensions (and
// for SHA-512), and the vector and multiply-add extensions for the arithmetic of long numbers.
//
// What the processor has is read once, when the library first asks; while the environment
// variable QUORVEL_PORTABLE holds a value other than "" or "0" at that moment, the library takes
// the processor for one without any of them. What the library uses is that set, narrowed by
// allowFeatures (tests run both ways with it). The block ciphers and digests check usesFeature
// at every operation, so a change takes effect at the next one.

#include <atomic>

namespace quorvel::processor {

enum Feature : unsigned {
    featureAes = 1u << 0,        // AES-NI and PCLMULQDQ with SSE4.1
    featureSha = 1u << 1,        // SHA-1 and SHA-256 extensions with SSE4.1
    featureAvx2 = 1u << 2,
    featureAvx512 = 1u << 3,     // AVX-512 F
    featureAvx512Ifma = 1u << 4, // AVX-512 IFMA52 with VL and BW
    featureMulx = 1u << 5,       // BMI2 and ADX
    featureVaes = 1u << 6,       // VAES on 512-bit registers, with AVX-512 F
    featureSsse3 = 1u << 7,      // SSSE3 (byte shuffles): AES without the AES instructions
    featureBmi2 = 1u << 8,       // BMI1 and BMI2 (andn, rorx)
    featureAll = (1u << 9) - 1,
};

// The features this processor (and its operating system) supports, none under QUORVEL_PORTABLE.
unsigned detectedFeatures() noexcept;

namespace detail {
// The features in use, or `unread` until the first question reads the processor.
inline constexpr unsigned unread = 1u << 31;
inline constinit std::atomic<unsigned> allowed{unread};
unsigned readAllowed() noexcept;
}  // namespace detail

// The features in use now: one load, as the block functions ask at every call.
inline unsigned allowedFeatures() noexcept {
    const unsigned features = detail::allowed.load(std::memory_order_relaxed);
    return (features & detail::unread) == 0 ? features : detail::readAllowed();
}

// Uses only features within mask that the processor has; returns the set now in use.
unsigned allowFeatures(unsigned mask) noexcept;

inline bool usesFeature(Feature feature) noexcept { return (allowedFeatures() & feature) != 0; }

// Sets a mask for the lifetime of the object and puts the previous set back at its end.
class ScopedFeatures {
public:
    explicit ScopedFeatures(unsigned mask) noexcept : previous_(allowedFeatures()) { allowFeatures(mask); }
    ~ScopedFeatures() { allowFeatures(previous_); }
    ScopedFeatures(const ScopedFeatures&) = delete;
    ScopedFeatures& operator=(const ScopedFeatures&) = delete;

private:
    unsigned previous_;
};

}  // namespace quorvel::processor
