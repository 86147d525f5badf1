#pragma once
// NKeyedDigest: the interface of message authentication codes built on a digest, which
// creates its inner digest by hash id at every begin, and its factory.

#include <cstdint>
#include <memory>

#include "digest/digest.h"

namespace quorvel {

// A computation is begin(hash id, key, MAC bits) followed by one mac(message, out). As with
// NDigest, the public operations are not virtual: a refused one returns false and changes
// nothing.
class NKeyedDigest {
public:
    static constexpr std::uint32_t opNone = 0;
    static constexpr std::uint32_t opMac = 1;        // one-shot MAC
    static constexpr std::uint32_t opMacStream = 2;  // set with opMac by begin; nothing streams
    static constexpr std::uint32_t opReservedA = 4;
    static constexpr std::uint32_t opReservedB = 8;
    static constexpr std::uint32_t opAll = 0xFFFFFFFFu;

    virtual ~NKeyedDigest() = default;
    NKeyedDigest& operator=(const NKeyedDigest&) = delete;

    // Allowed in every state. Creates a new inner digest for the hash id (an id outside 0 to
    // 10 throws std::invalid_argument "Algorithm not supported" with nothing changed), then
    // prepares the key; requestedBits 0 asks for the inner digest's full length.
    bool begin(digest_algorithm_type hashId, const NOctetString& key, std::uint32_t requestedBits);
    bool mac(const NOctetString& message, NOctetString& out);

    std::uint32_t macBits() const { return doMacBits(); }
    NOctetString oid() const { return doOid(); }
    NOctetString parameters() const { return doParameters(); }
    // Null before the first begin; stays owned by this object.
    const NDigest* innerDigest() const noexcept { return digest_.get(); }
    digest_algorithm_type digestAlgorithm() const noexcept { return hashId_; }
    // The own mask, narrowed by the inner digest's when there is one.
    std::uint32_t supportedOperations() const noexcept;

    virtual bool isAvailable() const = 0;
    virtual std::unique_ptr<NKeyedDigest> clone() const = 0;

protected:
    NKeyedDigest() = default;
    // The copy gets its own clone of the inner digest.
    NKeyedDigest(const NKeyedDigest& other);

    virtual NOctetString doOid() const = 0;
    virtual NOctetString doParameters() const = 0;
    virtual std::uint32_t doMacBits() const = 0;
    virtual bool doBegin(const NOctetString& key, std::uint32_t requestedBits) = 0;
    virtual bool doMac(const NOctetString& message, NOctetString& out) = 0;
    virtual bool doUpdate(const NOctetString& data) = 0;
    virtual bool doResult(NOctetString& out) const = 0;
    virtual bool doFinal(NOctetString& out) = 0;

    NDigest* digest() noexcept { return digest_.get(); }
    const NDigest* digest() const noexcept { return digest_.get(); }
    std::uint32_t setSupportedOperations(std::uint32_t mask) noexcept { return supported_ = mask; }
    // Takes the new inner digest, releasing the previous one; false for null.
    bool setDigest(std::unique_ptr<NDigest> digest) noexcept;
    bool canOperate(std::uint32_t bits) const noexcept { return (supported_ & permitted_ & bits) != 0; }
    bool isInOperation(std::uint32_t bits) const noexcept {
        return digest_ != nullptr && (supported_ & permitted_ & current_ & bits) != 0 && state_ == stateBegun;
    }
    bool beginOperation(std::uint32_t bits) noexcept;
    bool endOperation(std::uint32_t bits) noexcept;
    bool isReady() const { return permitted_ != 0 && isAvailable(); }

    // No operation of the library narrows it; a subclass may, to forbid operations.
    std::uint32_t permitted_ = opAll;

private:
    enum state_type : std::int32_t { stateFresh = 0, stateBegun = 1, stateFinished = 3 };

    digest_algorithm_type hashId_ = -1;
    std::uint32_t supported_ = 0;
    std::uint32_t current_ = opNone;
    state_type state_ = stateFresh;
    std::unique_ptr<NDigest> digest_;
};

// The algorithm number of HMAC, the only keyed digest.
inline constexpr std::int32_t keyedDigestHmac = 0;

// keyedDigestHmac gives a new NHmac; any other value throws std::invalid_argument "Algorithm not
// supported".
std::unique_ptr<NKeyedDigest> createKeyedDigest(std::int32_t algorithm);

}  // namespace quorvel
