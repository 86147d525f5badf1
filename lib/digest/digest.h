#pragma once
// NDigest: the interface of every message digest, with its guarded operation protocol, and
// the factory functions that create digests by hash id.

#include <cstdint>
#include <memory>

#include "bigint/octet_string.h"

namespace quorvel {

// Hash ids: 0 MD2, 1 MD5, 2 RIPEMD-128, 3 RIPEMD-160, 4 RIPEMD-256, 5 RIPEMD-320, 6 SHA-1,
// 7 SHA-224, 8 SHA-256, 9 SHA-384, 10 SHA-512.
using digest_algorithm_type = std::int32_t;

inline constexpr digest_algorithm_type hashMd2 = 0;
inline constexpr digest_algorithm_type hashMd5 = 1;
inline constexpr digest_algorithm_type hashRipemd128 = 2;
inline constexpr digest_algorithm_type hashRipemd160 = 3;
inline constexpr digest_algorithm_type hashRipemd256 = 4;
inline constexpr digest_algorithm_type hashRipemd320 = 5;
inline constexpr digest_algorithm_type hashSha1 = 6;
inline constexpr digest_algorithm_type hashSha224 = 7;
inline constexpr digest_algorithm_type hashSha256 = 8;
inline constexpr digest_algorithm_type hashSha384 = 9;
inline constexpr digest_algorithm_type hashSha512 = 10;
inline constexpr digest_algorithm_type hashFirst = hashMd2;   // the ids run without gaps
inline constexpr digest_algorithm_type hashLast = hashSha512;

// A computation is begun (begin or beginFromState), then fed either by one digest call or by
// any number of update calls and one final. The public operations are not virtual: each tests
// the protocol fields, calls its do* counterpart and moves the protocol on only when that
// succeeds. A refused operation returns false, calls nothing and leaves its outputs alone.
class NDigest {
public:
    static constexpr std::uint32_t opNone = 0;
    static constexpr std::uint32_t opDigest = 1;        // one-shot digest
    static constexpr std::uint32_t opDigestStream = 2;  // update and final
    static constexpr std::uint32_t opReservedA = 4;
    static constexpr std::uint32_t opReservedB = 8;
    static constexpr std::uint32_t opAll = 0xFFFFFFFFu;

    virtual ~NDigest() = default;
    NDigest& operator=(const NDigest&) = delete;

    // Allowed in every state; restarts the computation.
    bool begin();
    // Continues a computation from the three strings that exportState gives.
    bool beginFromState(const NOctetString& chainingValue, const NOctetString& counter, const NOctetString& pending);
    // The digest of `message` as the whole remaining data; only right after a begin.
    bool digest(const NOctetString& message, NOctetString& out);
    bool update(const NOctetString& data);
    bool final(NOctetString& out);
    // The chaining value of the running computation (after the last compressed block, or as
    // begun), cut to digestBits; the digest itself while digest or final delivers it.
    bool result(NOctetString& out) const;
    bool exportState(NOctetString& chainingValue, NOctetString& counter, NOctetString& pending) const;

    // DER TLV of the algorithm's OBJECT IDENTIFIER (06 00 when it has none) and of its
    // parameters (05 00).
    NOctetString oid() const { return doOid(); }
    NOctetString parameters() const { return doParameters(); }
    std::uint32_t blockBits() const { return doBlockBits(); }
    std::uint32_t digestBits() const { return doDigestBits(); }
    std::uint32_t supportedOperations() const noexcept { return supported_; }

    virtual bool isAvailable() const = 0;
    // A heap copy of the same dynamic type in the same state, continuing independently.
    virtual std::unique_ptr<NDigest> clone() const = 0;

protected:
    NDigest() = default;
    NDigest(const NDigest&) = default;

    virtual NOctetString doOid() const = 0;
    virtual NOctetString doParameters() const = 0;
    virtual std::uint32_t doBlockBits() const = 0;
    virtual std::uint32_t doDigestBits() const = 0;
    virtual bool doBegin() = 0;
    virtual bool doBeginFromState(const NOctetString& chainingValue, const NOctetString& counter,
                                  const NOctetString& pending) = 0;
    // Processes the message with the final padding, then delivers through result().
    virtual bool doDigest(const NOctetString& message, NOctetString& out) = 0;
    virtual bool doUpdate(const NOctetString& data) = 0;
    virtual bool doResult(NOctetString& out) const = 0;
    virtual bool doExportState(NOctetString& chainingValue, NOctetString& counter, NOctetString& pending) const = 0;
    virtual bool doFinal(NOctetString& out) = 0;

    std::uint32_t setSupportedOperations(std::uint32_t mask) noexcept { return supported_ = mask; }
    bool canOperate(std::uint32_t bits) const noexcept { return (supported_ & permitted_ & bits) != 0; }
    bool isInOperation(std::uint32_t bits) const noexcept {
        return (supported_ & permitted_ & current_ & bits) != 0 && state_ == stateBegun;
    }
    bool canUpdate(std::uint32_t bits) const noexcept {
        return (supported_ & permitted_ & current_ & bits) != 0 &&
               (state_ == stateBegun || state_ == stateStreaming);
    }
    bool canFinal(std::uint32_t bits) const noexcept { return canUpdate(bits); }
    bool beginOperation(std::uint32_t bits) noexcept;
    bool continueStream(std::uint32_t bits) noexcept;
    bool endOperation(std::uint32_t bits) noexcept;
    bool endStream(std::uint32_t bits) noexcept;

    // No operation of the library narrows it; a subclass may, to forbid operations.
    std::uint32_t permitted_ = opAll;

private:
    enum state_type : std::int32_t { stateFresh = 0, stateBegun = 1, stateStreaming = 2, stateFinished = 3 };

    std::uint32_t supported_ = 0;
    std::uint32_t current_ = opNone;
    state_type state_ = stateFresh;
};

// A new, fresh digest for the id; std::invalid_argument "Algorithm not supported" for any id
// outside 0 to 10.
std::unique_ptr<NDigest> createDigest(digest_algorithm_type id);
// digest.clone(), with std::bad_cast turned into std::invalid_argument "Algorithm not supported".
std::unique_ptr<NDigest> cloneDigest(const NDigest& digest);
std::uint32_t digestBitsOf(digest_algorithm_type id);
// Octets of the DER DigestInfo { { OID, parameters }, OCTET STRING digest } for the id.
std::uint32_t digestInfoLength(digest_algorithm_type id);

}  // namespace quorvel
