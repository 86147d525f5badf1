// The keyed-digest protocol and its factory.

#include "digest/keyed_digest.h"

#include <stdexcept>

#include "digest/hmac.h"

namespace quorvel {

// Clones the inner digest, so the copy and the original never share one; a null inner digest stays
// null.
NKeyedDigest::NKeyedDigest(const NKeyedDigest& other)
    : permitted_(other.permitted_),
      hashId_(other.hashId_),
      supported_(other.supported_),
      current_(other.current_),
      state_(other.state_),
      digest_(other.digest_ != nullptr ? other.digest_->clone() : nullptr) {}

// canOperate needs opMac or opMacStream in both the supported and the permitted mask. The new
// inner digest must be in place before doBegin, which hashes the key and the inner pad through it.
bool NKeyedDigest::begin(digest_algorithm_type hashId, const NOctetString& key, std::uint32_t requestedBits) {
    if (!canOperate(opMac | opMacStream)) return false;
    setDigest(createDigest(hashId));
    hashId_ = hashId;
    if (!doBegin(key, requestedBits)) return false;
    return beginOperation(opMac | opMacStream);
}

// Passes only between begin and the first mac: endOperation clears current_ and marks the state
// finished, so a second mac returns false until begin runs again.
bool NKeyedDigest::mac(const NOctetString& message, NOctetString& out) {
    if (!isInOperation(opMac)) return false;
    if (!doMac(message, out)) return false;
    return endOperation(opMac);
}

std::uint32_t NKeyedDigest::supportedOperations() const noexcept {
    return digest_ != nullptr ? supported_ & digest_->supportedOperations() : supported_;
}

bool NKeyedDigest::setDigest(std::unique_ptr<NDigest> digest) noexcept {
    if (digest == nullptr) return false;
    digest_ = std::move(digest);
    return true;
}

// current_ takes every bit passed, so begin's opMac | opMacStream lets mac's check on opMac pass.
bool NKeyedDigest::beginOperation(std::uint32_t bits) noexcept {
    if (!canOperate(bits)) return false;
    current_ = bits;
    state_ = stateBegun;
    return true;
}

bool NKeyedDigest::endOperation(std::uint32_t bits) noexcept {
    if (!isInOperation(bits)) return false;
    current_ = opNone;
    state_ = stateFinished;
    return true;
}

std::unique_ptr<NKeyedDigest> createKeyedDigest(std::int32_t algorithm) {
    if (algorithm != keyedDigestHmac) throw std::invalid_argument("Algorithm not supported");
    return std::make_unique<NHmac>();
}

}  // namespace quorvel
