#pragma once
// The class library's source of random bits: a maximal-length linear feedback shift register
// of degree 63, seeded once when it is constructed, with randomBits and randomInRange on top.
// Every owner embeds a generator of its own; none is shared or reseeded.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "bigint/bit_length.h"
#include "bigint/long_int.h"
#include "bigint/octet_string.h"

namespace quorvel {

// The abstract register over a state of type T.
template <class T>
class NPseudoRandomAlg {
public:
    virtual ~NPseudoRandomAlg() = default;

    virtual int degree() const = 0;
    // The next nbits output bits packed into ceil(nbits / 8) octets, first bit most
    // significant; with rightAlign the unused bits are the high bits of the first octet, so the
    // octets read big-endian as an nbits-bit number.
    virtual NOctetString generate(unsigned nbits, bool rightAlign) = 0;
    virtual int seedBits() const = 0;
    virtual bool randomize() = 0;
    virtual bool setState(T value) = 0;
    virtual bool isSeeded() const = 0;
    // A heap copy with the same state.
    virtual std::unique_ptr<NPseudoRandomAlg> clone() const = 0;
};

// The seed octets, the material digested by timeSeed, from its three public inputs: the
// program's start time, the current time and the low 32 bits of the address of the state
// being seeded, interleaved octet by octet.
NOctetString timeSeedOctets(std::int32_t startTime, std::uint32_t now, std::uint32_t address);

// The first nbits (1 to 64) bits of the SHA-1 digest of the material, most significant first.
std::uint64_t seedFromMaterial(const NOctetString& material, unsigned nbits);

// A seed value of nbits bits, stored in destination and returned: seedFromMaterial over the
// seed octets of startupTime(), time() and the destination's address, followed by 32 octets
// from the operating system's random source, so that no two generators start alike.
std::uint64_t timeSeed(unsigned nbits, std::uint64_t& destination);

// The register with feedback polynomial P: each step outputs bit 0, shifts right, and sets
// bit degree - 1 to the parity of the state bits under P.
template <class T, T P>
class NPseudoRandomAlg_MSequence : public NPseudoRandomAlg<T> {
public:
    static constexpr int registerDegree = static_cast<int>(bitLength(P)) - 1;

    NPseudoRandomAlg_MSequence() { randomize(); }
    NPseudoRandomAlg_MSequence(const NPseudoRandomAlg_MSequence& other) : NPseudoRandomAlg<T>(), state_(other.state_) {}
    NPseudoRandomAlg_MSequence& operator=(const NPseudoRandomAlg_MSequence&) = delete;

    int degree() const override { return degree_; }
    int seedBits() const override { return degree_; }
    bool isSeeded() const override { return true; }

    NOctetString generate(unsigned nbits, bool rightAlign) override {
        NOctetString out((nbits + 7) / 8, 0);
        if (nbits == 0) return out;
        const unsigned skip = rightAlign ? 7 - (nbits - 1) % 8 : 0;
        for (unsigned i = 0; i < nbits; ++i) {
            if (step()) out[(i + skip) / 8] |= static_cast<std::uint8_t>(0x80u >> ((i + skip) % 8));
        }
        return out;
    }

    bool randomize() override {
        do {
            timeSeed(static_cast<unsigned>(degree_), state_);  // the state word's own address enters the seed
        } while (state_ == 0);
        return true;
    }

    bool setState(T value) override {
        state_ = value & registerMask;
        return value != 0;
    }

    std::unique_ptr<NPseudoRandomAlg<T>> clone() const override {
        return std::make_unique<NPseudoRandomAlg_MSequence>(*this);
    }

private:
    static constexpr T registerMask = (T{1} << registerDegree) - 1;

    // One register step; returns the output bit.
    bool step() noexcept {
        const bool out = (state_ & 1) != 0;
        const bool feedback = (std::popcount(static_cast<std::make_unsigned_t<T>>(state_ & P & registerMask)) & 1) != 0;
        state_ >>= 1;
        if (feedback) state_ |= T{1} << (registerDegree - 1);
        return out;
    }

    int degree_ = registerDegree;
    T state_ = 0;
};

// What owners embed: a register of the algorithm Alg, seeded when constructed.
template <class Alg>
class NPseudoRandomGenerator : public Alg {
public:
    NPseudoRandomGenerator() = default;
};

// x^63 + x^62 + 1.
using NPseudoRandomGenerator63 = NPseudoRandomGenerator<NPseudoRandomAlg_MSequence<std::uint64_t, 0xC000000000000001ull>>;

namespace random_detail {
template <class T>
T fromOctets(const NOctetString& octets) {
    if constexpr (std::is_integral_v<T>) {
        T v = 0;
        for (std::uint8_t o : octets) v = static_cast<T>((v << 8) | o);
        return v;
    } else {
        NOctetString unsignedOctets(octets.size() + 1, 0);  // a leading 00 keeps the reading non-negative
        std::copy(octets.begin(), octets.end(), unsignedOctets.begin() + 1);
        return T(unsignedOctets, true);
    }
}

template <class T>
bool isNegative(const T& v) {
    if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) return v < 0;
        return false;
    } else {
        return v.sign() == NLongNum::signNegative;
    }
}

// 2^k - 1 in T, with all k bits set for every k up to the width of T.
template <class T>
T lowMask(std::uint32_t k) {
    if constexpr (std::is_integral_v<T>) {
        return k >= sizeof(T) * 8 ? static_cast<T>(~T{0}) : static_cast<T>((T{1} << k) - 1);
    } else {
        // 2^(k-1) - 1 + 2^(k-1): 2^k itself does not fit when k is the full width of T.
        if (k == 0) return T();
        T half(1);
        half <<= static_cast<std::int32_t>(k - 1);
        T mask(half);
        --mask;
        mask += half;
        return mask;
    }
}
}  // namespace random_detail

// A k-bit random number: the next k output bits, the first most significant. k = 0 gives 0
// and draws nothing.
template <class T>
T randomBits(NPseudoRandomAlg<std::uint64_t>& generator, unsigned k) {
    return random_detail::fromOctets<T>(generator.generate(k, true));
}

// A value v with lo <= v < hi. A draw above the span is folded onto a lower value (halved
// when all its bits are set, else rotated left within k bits until it fits), so the result
// is not uniform. Throws std::invalid_argument "Invalid range" for lo >= hi or a negative lo.
template <class T>
T randomInRange(NPseudoRandomAlg<std::uint64_t>& generator, const T& lo, const T& hi) {
    if (random_detail::isNegative(lo) || !(lo < hi)) throw std::invalid_argument("Invalid range");
    T span(hi);
    span -= lo;
    --span;
    const std::uint32_t k = bitLength(span);
    const T mask = random_detail::lowMask<T>(k);
    T v = randomBits<T>(generator, k);
    if (span < v && v == mask) {
        v = static_cast<T>(v >> 1);
    } else {
        while (span < v) {
            T high = static_cast<T>(v >> static_cast<int>(k - 1));
            T rotated = static_cast<T>(v << 1);
            rotated &= mask;
            rotated |= high;
            v = rotated;
        }
    }
    T result(lo);
    result += v;
    return result;
}

}  // namespace quorvel
