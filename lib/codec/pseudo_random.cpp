/*
 * Builds the seeds for the library's shift registers. timeSeed interleaves the startup time, the
 * current time and the destination's address into twelve octets, appends 32 octets from the system
 * random source, digests the whole with SHA-1 and keeps the leading nbits bits, storing them in
 * the destination before returning them.
 */
#include "codec/pseudo_random.h"

#include <ctime>
#include <random>

#include "bigint/startup_time.h"
#include "digest/digest.h"

namespace quorvel {

namespace {

// Octets from the operating system's random source (getrandom where the standard library
// offers it by name, else its default device).
NOctetString systemRandomOctets(std::size_t count) {
    NOctetString out(count);
    auto fill = [&](std::random_device& device) {
        // Each device() call yields 32 bits, spread low octet first over up to four octets; the
        // last word is cut short when count is not a multiple of 4.
        for (std::size_t i = 0; i < count; i += 4) {
            const std::uint32_t word = device();
            for (std::size_t j = 0; j < 4 && i + j < count; ++j) out[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    };
    // When constructing with this token throws, the default device fills the octets instead.
    try {
        std::random_device device("getentropy");
        fill(device);
    } catch (const std::exception&) {
        std::random_device device;
        fill(device);
    }
    return out;
}

}  // namespace

NOctetString timeSeedOctets(std::int32_t startTime, std::uint32_t now, std::uint32_t address) {
    const auto start = static_cast<std::uint32_t>(startTime);
    auto octet = [](std::uint32_t value, int shift) { return static_cast<std::uint8_t>(value >> shift); };
    return {octet(start, 8),   octet(now, 0),   octet(address, 8),  octet(now, 8),
            octet(start, 24),  octet(start, 16), octet(address, 0), octet(now, 16),
            octet(address, 24), octet(address, 16), octet(now, 24), octet(start, 0)};
}

std::uint64_t seedFromMaterial(const NOctetString& material, unsigned nbits) {
    const std::unique_ptr<NDigest> sha1 = createDigest(hashSha1);
    NOctetString d;
    sha1->begin();
    sha1->digest(material, d);
    std::uint64_t v = 0;
    // For nbits 63, seven whole octets give 56 bits, then r = 7 takes the top seven bits of the
    // eighth octet.
    for (unsigned off = 0; off < nbits; off += 8) {
        const std::uint8_t octet = d[(off / 8) % d.size()];
        if (nbits - off >= 8) {
            v = (v << 8) + octet;
        } else {
            const unsigned r = nbits - off;
            v = (v << r) + (octet >> (8 - r));
        }
    }
    return v;
}

std::uint64_t timeSeed(unsigned nbits, std::uint64_t& destination) {
    NOctetString material = timeSeedOctets(startupTime(), static_cast<std::uint32_t>(std::time(nullptr)),
                                           static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&destination)));
    const NOctetString fresh = systemRandomOctets(32);
    material.insert(material.end(), fresh.begin(), fresh.end());
    destination = seedFromMaterial(material, nbits);
    return destination;
}

}  // namespace quorvel
