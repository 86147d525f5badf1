// The digest protocol and the factory functions.

#include "digest/digest.h"

#include <stdexcept>
#include <typeinfo>

#include "bigint/bit_length.h"
#include "digest/md2.h"
#include "digest/md5.h"
#include "digest/ripemd.h"
#include "digest/sha1.h"
#include "digest/sha2.h"

namespace quorvel {

// This runs only after the do* call succeeded, so a failed doBegin leaves the protocol fields as
// they were.
bool NDigest::beginOperation(std::uint32_t bits) noexcept {
    if (!canOperate(bits)) return false;
    current_ = bits;
    state_ = stateBegun;
    return true;
}

bool NDigest::continueStream(std::uint32_t bits) noexcept {
    if (!canUpdate(bits)) return false;
    current_ = bits;
    state_ = stateStreaming;
    return true;
}

// It requires the begun state, so a one-shot digest after any update is refused.
bool NDigest::endOperation(std::uint32_t bits) noexcept {
    if (!isInOperation(bits)) return false;
    current_ = opNone;
    state_ = stateFinished;
    return true;
}

bool NDigest::endStream(std::uint32_t bits) noexcept {
    if (!canFinal(bits)) return false;
    current_ = opNone;
    state_ = stateFinished;
    return true;
}

// canOperate ignores state_, which is why begin is allowed at any time, even mid-stream or after
// finishing.
bool NDigest::begin() {
    if (!canOperate(opDigest | opDigestStream)) return false;
    if (!doBegin()) return false;
    return beginOperation(opDigest | opDigestStream);
}

bool NDigest::beginFromState(const NOctetString& chainingValue, const NOctetString& counter,
                             const NOctetString& pending) {
    if (!canOperate(opDigest | opDigestStream)) return false;
    if (!doBeginFromState(chainingValue, counter, pending)) return false;
    return beginOperation(opDigest | opDigestStream);
}

// isInOperation demands the begun state, so digest works only directly after begin or
// beginFromState.
bool NDigest::digest(const NOctetString& message, NOctetString& out) {
    if (!isInOperation(opDigest)) return false;
    if (!doDigest(message, out)) return false;
    return endOperation(opDigest);
}

// canUpdate accepts both begun and streaming, so the first update and every later one pass through
// the same test.
bool NDigest::update(const NOctetString& data) {
    if (!canUpdate(opDigestStream)) return false;
    if (!doUpdate(data)) return false;
    return continueStream(opDigestStream);
}

bool NDigest::final(NOctetString& out) {
    if (!canFinal(opDigestStream)) return false;
    if (!doFinal(out)) return false;
    return endStream(opDigestStream);
}

// endOperation and endStream clear current_, so result is refused once a computation ends, but
// inside doDigest or doFinal it still succeeds.
bool NDigest::result(NOctetString& out) const {
    if ((current_ & (opDigest | opDigestStream)) == 0 || state_ == stateFresh) return false;
    return doResult(out);
}

bool NDigest::exportState(NOctetString& chainingValue, NOctetString& counter, NOctetString& pending) const {
    if ((current_ & (opDigest | opDigestStream)) == 0 || state_ == stateFresh) return false;
    return doExportState(chainingValue, counter, pending);
}

// Each call returns a new object in the fresh state; begin must be called before any other
// operation succeeds.
std::unique_ptr<NDigest> createDigest(digest_algorithm_type id) {
    switch (id) {
        case hashMd2: return std::make_unique<NMd2>();
        case hashMd5: return std::make_unique<NMd5>();
        case hashRipemd128: return std::make_unique<NRipemd128>();
        case hashRipemd160: return std::make_unique<NRipemd160>();
        case hashRipemd256: return std::make_unique<NRipemd256>();
        case hashRipemd320: return std::make_unique<NRipemd320>();
        case hashSha1: return std::make_unique<NSha1>();
        case hashSha224: return std::make_unique<NSha224>();
        case hashSha256: return std::make_unique<NSha256>();
        case hashSha384: return std::make_unique<NSha384>();
        case hashSha512: return std::make_unique<NSha512>();
        default: throw std::invalid_argument("Algorithm not supported");
    }
}

std::unique_ptr<NDigest> cloneDigest(const NDigest& digest) {
    try {
        return digest.clone();
    } catch (const std::bad_cast&) {
        throw std::invalid_argument("Algorithm not supported");
    }
}

// A throwaway digest is created only to read its size, so an unsupported id throws here as well.
std::uint32_t digestBitsOf(digest_algorithm_type id) { return createDigest(id)->digestBits(); }

namespace {

// Octets of a DER tag and length for contents of `length` octets.
std::uint32_t headerLength(std::uint32_t length) {
    // Below 128 the length fits the short form of tag plus one length octet. Otherwise one octet
    // 0x80|n follows the tag, then n length octets; for 200, whose 8 bits fit one octet, this
    // gives 3.
    return length < 128 ? 2 : 2 + (bitLength(length) + 7) / 8;
}

}  // namespace

std::uint32_t digestInfoLength(digest_algorithm_type id) {
    const auto digest = createDigest(id);
    // This sums the AlgorithmIdentifier contents, meaning the OID and parameters TLVs, before
    // their SEQUENCE header is added.
    auto a = static_cast<std::uint32_t>(digest->oid().size() + digest->parameters().size());
    a += headerLength(a);
    // The digest travels as an OCTET STRING; 256 bits give 32 content octets plus a 2-octet
    // header, 34 in all.
    const std::uint32_t d = (digest->digestBits() + 7) / 8;
    a += d + headerLength(d);
    // The outer SEQUENCE header is added last, sized by everything inside it.
    return a + headerLength(a);
}

}  // namespace quorvel
