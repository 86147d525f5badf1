// MD2: padding, checksum and the 18-round block function of RFC 1319 section 3.

#include "digest/md2.h"

#include "digest/block_digest.h"

namespace quorvel {

namespace {

constexpr std::uint8_t md2Oid[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x02};

// clang-format off
// The permutation of 0..255 built from the digits of pi.
constexpr std::uint8_t md2PiTable[256] = {
     41,  46,  67, 201, 162, 216, 124,   1,  61,  54,  84, 161, 236, 240,   6,  19,
     98, 167,   5, 243, 192, 199, 115, 140, 152, 147,  43, 217, 188,  76, 130, 202,
     30, 155,  87,  60, 253, 212, 224,  22, 103,  66, 111,  24, 138,  23, 229,  18,
    190,  78, 196, 214, 218, 158, 222,  73, 160, 251, 245, 142, 187,  47, 238, 122,
    169, 104, 121, 145,  21, 178,   7,  63, 148, 194,  16, 137,  11,  34,  95,  33,
    128, 127,  93, 154,  90, 144,  50,  39,  53,  62, 204, 231, 191, 247, 151,   3,
    255,  25,  48, 179,  72, 165, 181, 209, 215,  94, 146,  42, 172,  86, 170, 198,
     79, 184,  56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,   4, 241,
     69, 157, 112,  89, 100, 113, 135,  32, 134,  91, 207, 101, 230,  45, 168,   2,
     27,  96,  37, 173, 174, 176, 185, 246,  28,  70,  97, 105,  52,  64, 126,  15,
     85,  71, 163,  35, 221,  81, 175,  58, 195,  92, 249, 206, 186, 197, 234,  38,
     44,  83,  13, 110, 133,  40, 132,   9, 211, 223, 205, 244,  65, 129,  77,  82,
    106, 220,  55, 200, 108, 193, 171, 250,  36, 225, 123,   8,  12, 189, 177,  74,
    120, 136, 149, 139, 227,  99, 232, 109, 233, 203, 213, 254,  59,   0,  29,  57,
    242, 239, 183,  14, 102,  88, 208, 228, 166, 119, 114, 248, 235, 117,  75,  10,
     49,  68,  80, 180, 143, 237,  31,  26, 219, 153, 141,  51, 159,  17, 131,  20,
};
// clang-format on

}  // namespace

// Room for one 16-octet block of pending input.
NMd2::NMd2() {
    setSupportedOperations(opDigest | opDigestStream | opReservedA | opReservedB);
    pending_.reserve(16);
}

// A loaded state may leave more than a block pending, so the reserve grows to the source's size.
NMd2::NMd2(const NMd2& other) : NDigest(other), checksum_(other.checksum_), state_(other.state_) {
    setSupportedOperations(opDigest | opDigestStream | opReservedA | opReservedB);
    pending_.reserve(std::max<std::size_t>(16, other.pending_.size()));
    pending_ = other.pending_;
}

NOctetString NMd2::doOid() const { return NOctetString(std::begin(md2Oid), std::end(md2Oid)); }

NOctetString NMd2::doParameters() const { return {0x05, 0x00}; }

// MD2 starts from an all-zero X and an all-zero checksum.
bool NMd2::doBegin() {
    checksum_.fill(0);
    state_.fill(0);
    pending_.clear();
    return true;
}

bool NMd2::doBeginFromState(const NOctetString& chainingValue, const NOctetString& checksum,
                            const NOctetString& pending) {
    // Both sizes are checked before any copy, so a refused load changes nothing.
    if (chainingValue.size() != 16 || checksum.size() != 16) return false;
    std::copy(chainingValue.begin(), chainingValue.end(), state_.begin());
    std::copy(checksum.begin(), checksum.end(), checksum_.begin());
    pending_ = pending;
    return true;
}

// One-shot: the same path as update followed by final, run on the state left by begin.
bool NMd2::doDigest(const NOctetString& message, NOctetString& out) {
    absorb(message.data(), message.size());
    pad();
    return result(out);
}

bool NMd2::doUpdate(const NOctetString& data) {
    absorb(data.data(), data.size());
    return true;
}

bool NMd2::doFinal(NOctetString& out) {
    pad();
    return result(out);
}

// Before final this is the running X, a chaining value; after pad it is the digest.
bool NMd2::doResult(NOctetString& out) const {
    out.assign(state_.begin(), state_.end());
    return true;
}

bool NMd2::doExportState(NOctetString& chainingValue, NOctetString& checksum, NOctetString& pending) const {
    chainingValue.assign(state_.begin(), state_.end());
    checksum.assign(checksum_.begin(), checksum_.end());
    pending = pending_;
    return true;
}

// Whole 16-octet blocks go through compress one at a time; pad reads what is left in pending_ as
// the partial last block.
void NMd2::absorb(const std::uint8_t* data, std::size_t n) {
    feedBlocks(pending_, 16, data, n, [this](const std::uint8_t* blocks, std::size_t count) {
        for (; count != 0; --count, blocks += 16) compress(blocks);
    });
}

// p octets of value p complete the last block (a whole block of sixteen 16s when nothing is
// pending); the checksum, as it stands after that block, is the final block.
void NMd2::pad() {
    block_type last{};
    absorb(last.data(), 0);  // a loaded state may hold a block or more
    // Example: 5 pending octets give p = 11, so the block is those 5 octets followed by eleven
    // 11s.
    const std::size_t p = 16 - pending_.size();
    std::copy(pending_.begin(), pending_.end(), last.begin());
    std::fill(last.begin() + static_cast<std::ptrdiff_t>(pending_.size()), last.end(), static_cast<std::uint8_t>(p));
    compress(last.data());
    // Compressing the checksum block changes checksum_ once more; only X becomes the digest.
    last = checksum_;
    compress(last.data());
}

void NMd2::compress(const std::uint8_t* block) {
    // t is the RFC's 48-octet buffer: X, the block, and their XOR.
    std::uint8_t t[48];
    for (std::size_t j = 0; j < 16; ++j) {
        t[j] = state_[j];
        t[16 + j] = block[j];
        t[32 + j] = static_cast<std::uint8_t>(state_[j] ^ block[j]);
    }
    unsigned s = 0;
    for (unsigned round = 0; round < 18; ++round) {
        // Each octet is XORed with the table entry at s and then becomes the next s; s starts at 0
        // for every block.
        for (auto& octet : t) s = octet ^= md2PiTable[s];
        // After round r, s grows by r modulo 256: by 0 after the first round, by 1 after the
        // second, and so on.
        s = (s + round) & 0xFF;
    }
    // Only the first third, the new X, is kept.
    std::copy(t, t + 16, state_.begin());

    // The checksum with the XOR into C[j] (the RFC's errata form).
    std::uint8_t l = checksum_[15];
    // l starts at the last checksum octet, which is L as the previous block left it; each C[j] is
    // XORed with the table entry at M[j] ^ L and then becomes L.
    for (std::size_t j = 0; j < 16; ++j) l = checksum_[j] ^= md2PiTable[block[j] ^ l];
}

}  // namespace quorvel
