// AES on 32-bit columns: SubBytes, ShiftRows and MixColumns of a round are one lookup per octet
// in tables that the compiler builds from the S-boxes and the field products.

#include "cipher/rijndael_alg.h"

#include <bit>

#include "bigint/byte_order.h"
#include "bigint/processor.h"
#include "cipher/block_feedback.h"
#include "cipher/finite_field.h"
#include "cipher/rijndael_aesni.h"
#include "cipher/rijndael_vperm.h"

namespace quorvel {
namespace {

using Element = NFiniteField_F2m<std::uint32_t>;
constexpr std::uint32_t polynomial = NBlockCipherAlg_Rijndael<4, 4, 10>::reductionPolynomial;

// Entries 0 to 255: the S-box of FIPS 197 (Figure 7); 256 to 511: its inverse (Figure 14).
// clang-format off
constexpr std::uint8_t substitution[512] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,

    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};
// clang-format on
constexpr const std::uint8_t* sbox = substitution;
constexpr const std::uint8_t* inverseSbox = substitution + 256;

// Multiplies two octets as elements of GF(2^8) reduced by polynomial, at compile time when
// makeRoundTables calls it; by the field rules product(s, 3) equals product(s, 2) ^ s.
constexpr std::uint32_t product(std::uint32_t a, std::uint32_t b) {
    return (Element(a, polynomial) * Element(b, polynomial)).value();
}

// Packs four octets into one column with s0 as row 0 in the top octet: column(0x01, 0x02, 0x03,
// 0x04) is 0x01020304. An argument above 0xFF would spill into the neighbouring octet.
constexpr std::uint32_t column(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3) {
    return s0 << 24 | s1 << 16 | s2 << 8 | s3;
}

// enc[r][v]: the column that octet v of state row r contributes to after SubBytes and
// MixColumns (rows 1 to 3 are row 0's column rotated); dec[r][v] likewise for InvSubBytes and
// InvMixColumns.
struct RoundTables {
    // enc and dec each hold 4 × 256 words of 4 octets, 4 KiB apiece, indexed by row first and
    // octet second.
    std::uint32_t enc[4][256];
    std::uint32_t dec[4][256];
};

constexpr RoundTables makeRoundTables() {
    RoundTables t{};
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t s = sbox[v];
        const std::uint32_t i = inverseSbox[v];
        // e is the column that S(v) feeds from row 0: rows 0 to 3 get 2·s, s, s and 3·s, the first
        // column of the MixColumns matrix.
        const std::uint32_t e = column(product(s, 2), s, s, product(s, 3));
        // d takes the first column of the InvMixColumns matrix (14, 9, 13, 11) of the inverse
        // S-box value, so a decryption round also costs one lookup per octet.
        const std::uint32_t d = column(product(i, 14), product(i, 9), product(i, 13), product(i, 11));
        for (int r = 0; r < 4; ++r) {
            // Rotating right by 8r bits moves each entry down r rows: rotr(0xAABBCCDD, 8) is
            // 0xDDAABBCC, the contribution of an octet taken from row 1.
            t.enc[r][v] = std::rotr(e, 8 * r);
            t.dec[r][v] = std::rotr(d, 8 * r);
        }
    }
    return t;
}

constexpr RoundTables tables = makeRoundTables();

// Rcon[j] of FIPS 197: x^(j-1) in the top octet; AES-128 reads the most, entries 1 to 10.
struct RoundConstants {
    // word[0] stays zero and is never read, since setKey indexes by i / Nk with i at least Nk.
    std::uint32_t word[11];
};

constexpr RoundConstants makeRoundConstants() {
    RoundConstants rcon{};
    Element e(1, polynomial);
    const Element x(2, polynomial);
    // e runs through x^0 to x^9; x^8 reduces to 0x1B, so word[9] is 0x1B000000 and word[10] is
    // 0x36000000.
    for (int j = 1; j < 11; ++j) {
        rcon.word[j] = e.value() << 24;
        e *= x;
    }
    return rcon;
}

constexpr RoundConstants roundConstants = makeRoundConstants();

constexpr std::uint32_t subWord(std::uint32_t w) {
    // Substitutes each octet where it stands, with no rotation: setKey does RotWord itself with
    // std::rotl before calling.
    return column(sbox[w >> 24], sbox[(w >> 16) & 0xFF], sbox[(w >> 8) & 0xFF], sbox[w & 0xFF]);
}

// Each octet of w times x in GF(2^8), without a table or a branch.
constexpr std::uint32_t timesX(std::uint32_t w) {
    // The left term doubles each octet with its top bit cleared, so no bit crosses into the next
    // octet; the right term adds 0x1B to each octet whose top bit was set. Example: 0x80010203
    // gives 0x00020406 ^ 0x1B000000 = 0x1B020406.
    return ((w & 0x7F7F7F7Fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1Bu);
}

// InvMixColumns on one column in arithmetic, so that the schedule of the equivalent inverse
// cipher looks nothing up by the key: row r is 14·a_r + 11·a_(r+1) + 13·a_(r+2) + 9·a_(r+3).
constexpr std::uint32_t invMixColumn(std::uint32_t w) {
    const std::uint32_t w2 = timesX(w), w4 = timesX(w2), w8 = timesX(w4);
    // The products by 9, 11, 13 and 14 are XORs of w, 2w, 4w and 8w: 9 = 8 + 1, 11 = 9 + 2, 13 = 9
    // + 4, 14 = 8 + 4 + 2.
    const std::uint32_t w9 = w8 ^ w, w11 = w9 ^ w2, w13 = w9 ^ w4, w14 = w8 ^ w4 ^ w2;
    // rotl by 8 brings row r + 1 up to row r, so each row takes its coefficients from the rows
    // below it, wrapping round, as the formula above needs.
    return w14 ^ std::rotl(w11, 8) ^ std::rotl(w13, 16) ^ std::rotl(w9, 24);
}
static_assert(invMixColumn(0x8e4da1bcu) == 0xdb135345u, "FIPS 197 MixColumns example, backwards");

// One round of the cipher (step 1) or of the equivalent inverse cipher (step 3) on the columns s,
// then the last round with the plain S-box; ShiftRows takes row r of column c + r·step.
template <unsigned Nr, int step>
void rounds(std::uint32_t s[4], const std::uint32_t* roundKey, const std::uint32_t (&t)[4][256],
            const std::uint8_t* box) {
    // This is the initial AddRoundKey with round key 0. roundKey then advances four words per
    // round and reads 4(Nr + 1) words in all, 44 for Nr = 10.
    for (int c = 0; c < 4; ++c) s[c] ^= roundKey[c];
    for (unsigned round = 1; round < Nr; ++round) {
        roundKey += 4;
        std::uint32_t n[4];
        for (int c = 0; c < 4; ++c) {
            // Row r of the new column c comes from column (c + r·step) & 3. For decryption, step 3
            // makes that c − r mod 4, which is InvShiftRows.
            n[c] = t[0][s[c] >> 24] ^ t[1][(s[(c + step) & 3] >> 16) & 0xFF] ^ t[2][(s[(c + 2 * step) & 3] >> 8) & 0xFF] ^
                   t[3][s[(c + 3 * step) & 3] & 0xFF] ^ roundKey[c];
        }
        // The results are gathered in n first because every new column reads four old ones;
        // writing s[c] in place would feed updated columns into the later ones.
        for (int c = 0; c < 4; ++c) s[c] = n[c];
    }
    roundKey += 4;
    std::uint32_t n[4];
    for (int c = 0; c < 4; ++c) {
        // The final round has no MixColumns, so it substitutes through box alone and repacks with
        // column instead of using the combined tables.
        n[c] = column(box[s[c] >> 24], box[(s[(c + step) & 3] >> 16) & 0xFF], box[(s[(c + 2 * step) & 3] >> 8) & 0xFF],
                      box[s[(c + 3 * step) & 3] & 0xFF]) ^
               roundKey[c];
    }
    for (int c = 0; c < 4; ++c) s[c] = n[c];
}

// The input is read whole before the output is written, so in and out may be the same memory.
template <unsigned Nr, int step>
void transform(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* roundKeys,
               const std::uint32_t (&t)[4][256], const std::uint8_t* box) {
    std::uint32_t s[4];
    // Column c is octets 4c to 4c + 3 of the block, with the first octet in the top of the word as
    // row 0.
    for (int c = 0; c < 4; ++c) s[c] = byte_order::loadWord<std::uint32_t, true>(in + 4 * c);
    rounds<Nr, step>(s, roundKeys, t, box);
    for (int c = 0; c < 4; ++c) byte_order::storeWord<std::uint32_t, true>(out + 4 * c, s[c]);
}

template <unsigned Nr>
void encryptPortable(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* roundKeys) {
    transform<Nr, 1>(in, out, roundKeys, tables.enc, sbox);
}

template <unsigned Nr>
void decryptPortable(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* roundKeys) {
    // Step 3 gives InvShiftRows; with the dec tables and the inverse S-box this expects
    // decryptKeys_, the equivalent inverse schedule, not encryptKeys_.
    transform<Nr, 3>(in, out, roundKeys, tables.dec, inverseSbox);
}

// out_i = crypt(crypted_i) ^ mask_i with the portable code; out may be mask.
template <unsigned Nr, bool decrypt>
void xorPortable(const std::uint32_t* roundKeys, const std::uint8_t* crypted, const std::uint8_t* mask,
                 std::uint8_t* out, std::size_t n) {
    std::uint8_t block[16];
    // Each block is finished in the local buffer before its 16 output octets are written, so out
    // may also equal crypted.
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (decrypt) {
            decryptPortable<Nr>(crypted + 16 * i, block, roundKeys);
        } else {
            encryptPortable<Nr>(crypted + 16 * i, block, roundKeys);
        }
        for (int j = 0; j < 16; ++j) out[16 * i + j] = static_cast<std::uint8_t>(block[j] ^ mask[16 * i + j]);
    }
}

using Feedback = NBlockCipherAlg::Feedback;
// The feedback kind reaches the aesni and vperm code as a plain int, so the enum values must equal
// aesni's constants; the build fails if any of them differ.
static_assert(static_cast<int>(Feedback::cbc) == aesni::feedbackCbc && static_cast<int>(Feedback::mac) == aesni::feedbackMac &&
              static_cast<int>(Feedback::cfb) == aesni::feedbackCfb && static_cast<int>(Feedback::ofb) == aesni::feedbackOfb);

// The way this operation runs: with the AES instructions, with SSSE3's byte shuffles, or with
// the tables of the portable code.
enum class Path { aesni, shuffles, tables };

// Asked on every operation rather than stored, so each call follows processor::allowedFeatures as
// it stands then. The AES instructions win when both features are allowed.
Path path() noexcept {
    const unsigned features = processor::allowedFeatures();
    if ((features & processor::featureAes) != 0) return Path::aesni;
    return (features & processor::featureSsse3) != 0 ? Path::shuffles : Path::tables;
}

// The schedule as the AES instructions take it: each word's first octet first.
template <std::size_t N>
void storeOctets(const std::array<std::uint32_t, N>& words, std::array<std::uint8_t, 4 * N>& octets) {
    // Writes each word top octet first, so words[i] becomes octets 4i to 4i + 3.
    for (std::size_t i = 0; i < N; ++i) byte_order::storeWord<std::uint32_t, true>(octets.data() + 4 * i, words[i]);
}

}  // namespace

template <unsigned Nk, unsigned Nb, unsigned Nr>
std::unique_ptr<NBlockCipherAlg> NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::clone() const {
    // The defaulted copy carries the key, all six schedules and keySet_, so the clone encrypts
    // without a further setKey.
    return std::make_unique<NBlockCipherAlg_Rijndael>(*this);
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
NCipherDef::status_type NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::encryptBlock(const NOctetString& in,
                                                                          NOctetString& out) const {
    // Any status other than statusOk from checkBlock is returned before this method writes any
    // octet of out.
    const status_type status = checkBlock(keySet_, blockBitCount / 8, in, out);
    if (status != NCipherDef::statusOk) return status;
    // Each path reads its own schedule from setKey: the octet form for the AES instructions, the
    // shuffle arrays for SSSE3, the words for the tables.
    switch (path()) {
        case Path::aesni: aesni::encryptBlock(Nr, encryptOctets_.data(), in.data(), out.data()); break;
        case Path::shuffles: vperm::encryptBlock(Nr, shuffleEncrypt_.data(), in.data(), out.data()); break;
        case Path::tables: encryptPortable<Nr>(in.data(), out.data(), encryptKeys_.data()); break;
    }
    return status;
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
NCipherDef::status_type NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::decryptBlock(const NOctetString& in,
                                                                          NOctetString& out) const {
    const status_type status = checkBlock(keySet_, blockBitCount / 8, in, out);
    if (status != NCipherDef::statusOk) return status;
    switch (path()) {
        case Path::aesni: aesni::decryptBlock(Nr, decryptOctets_.data(), in.data(), out.data()); break;
        case Path::shuffles: vperm::decryptBlock(Nr, shuffleDecrypt_.data(), in.data(), out.data()); break;
        case Path::tables: decryptPortable<Nr>(in.data(), out.data(), decryptKeys_.data()); break;
    }
    return status;
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
void NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::encryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                                                         std::size_t n) const {
    // Unlike encryptBlock, these pointer methods check neither keySet_ nor lengths; in and out
    // must each hold n blocks of 16 octets.
    switch (path()) {
        case Path::aesni: return aesni::encryptBlocks(Nr, encryptOctets_.data(), in, out, n);
        case Path::shuffles: return vperm::encryptBlocks(Nr, shuffleEncrypt_.data(), in, out, n);
        case Path::tables: break;
    }
    // The table path runs block by block, and transform reads a whole block before writing, so out
    // equal to in works here.
    for (std::size_t i = 0; i < n; ++i) encryptPortable<Nr>(in + 16 * i, out + 16 * i, encryptKeys_.data());
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
void NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::decryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                                                         std::size_t n) const {
    switch (path()) {
        case Path::aesni: return aesni::decryptBlocks(Nr, decryptOctets_.data(), in, out, n);
        case Path::shuffles: return vperm::decryptBlocks(Nr, shuffleDecrypt_.data(), in, out, n);
        case Path::tables: break;
    }
    for (std::size_t i = 0; i < n; ++i) decryptPortable<Nr>(in + 16 * i, out + 16 * i, decryptKeys_.data());
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
void NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::encryptXor(const std::uint8_t* x, const std::uint8_t* in,
                                                      std::uint8_t* out, std::size_t n) const {
    switch (path()) {
        case Path::aesni: return aesni::encryptXor(Nr, encryptOctets_.data(), x, in, out, n);
        case Path::shuffles: return vperm::encryptXor(Nr, shuffleEncrypt_.data(), x, in, out, n);
        case Path::tables: break;
    }
    // Here x is the block encrypted and in is the mask: out_i = E(x_i) ^ in_i.
    xorPortable<Nr, false>(encryptKeys_.data(), x, in, out, n);
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
void NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::decryptXor(const std::uint8_t* in, const std::uint8_t* x,
                                                      std::uint8_t* out, std::size_t n) const {
    switch (path()) {
        case Path::aesni: return aesni::decryptXor(Nr, decryptOctets_.data(), in, x, out, n);
        case Path::shuffles: return vperm::decryptXor(Nr, shuffleDecrypt_.data(), in, x, out, n);
        case Path::tables: break;
    }
    // For decryption the roles flip: in is decrypted and x is the mask, so out_i = D(in_i) ^ x_i.
    xorPortable<Nr, true>(decryptKeys_.data(), in, x, out, n);
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
void NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::encryptFeedback(Feedback kind, std::uint8_t* reg, const std::uint8_t* in,
                                                           std::uint8_t* out, std::size_t n) const {
    switch (path()) {
        case Path::aesni:
            return aesni::encryptFeedback(Nr, encryptOctets_.data(), static_cast<int>(kind), reg, in, out, n);
        case Path::shuffles:
            return vperm::encryptFeedback(Nr, shuffleEncrypt_.data(), static_cast<int>(kind), reg, in, out, n);
        case Path::tables: break;
    }
    // feedbackBlocks receives the block size 16 and a lambda that encrypts one block with the word
    // schedule; every feedback kind runs on encryption only.
    feedbackBlocks(kind, 16, reg, in, out, n, [this](const std::uint8_t* from, std::uint8_t* to) {
        encryptPortable<Nr>(from, to, encryptKeys_.data());
    });
}

template <unsigned Nk, unsigned Nb, unsigned Nr>
NCipherDef::status_type NBlockCipherAlg_Rijndael<Nk, Nb, Nr>::setKey(const NOctetString& key) {
    constexpr unsigned keyOctets = 4 * Nk;
    // Only a short key is refused, and then every member keeps its previous value; octets past
    // 4·Nk are ignored, so a 24-octet key given to AES-128 uses its first 16.
    if (key.size() < keyOctets) return NCipherDef::statusBadLength;

    // KeyExpansion of FIPS 197, section 5.2. With the AES instructions or SSSE3 at hand, SubWord
    // uses them, so that no table lookup depends on the key; InvMixColumns is arithmetic or the
    // AES instruction.
    const Path way = path();
    // way is captured by value, so one setKey uses a single SubWord path for the whole expansion.
    const auto substitute = [way](std::uint32_t word) {
        switch (way) {
            case Path::aesni: return aesni::subWord(word);
            case Path::shuffles: return vperm::subWord(word);
            case Path::tables: break;
        }
        return subWord(word);
    };
    round_key_type w{};
    for (unsigned i = 0; i < Nk; ++i) w[i] = byte_order::loadWord<std::uint32_t, true>(key.data() + 4 * i);
    // w.size() is 4(Nr + 1): 44, 52 or 60 words for the three key sizes.
    for (unsigned i = Nk; i < w.size(); ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % Nk == 0) {
            // This is RotWord, then SubWord, then Rcon; rotl(0xAABBCCDD, 8) is 0xBBCCDDAA. With Nk
            // = 4, i = 4 uses word[1] and i = 40 uses word[10].
            temp = substitute(std::rotl(temp, 8)) ^ roundConstants.word[i / Nk];
        } else if (Nk > 6 && i % Nk == 4) {
            temp = substitute(temp);
        }
        w[i] = w[i - Nk] ^ temp;
    }

    round_key_type d{};
    for (unsigned round = 0; round <= Nr; ++round) {
        std::uint32_t* words = d.data() + 4 * round;
        // The round keys run in reverse: decryption round 0 uses encryption's last round key, and
        // for Nr = 10 round 3 takes w[28 .. 31].
        for (unsigned c = 0; c < 4; ++c) words[c] = w[4 * (Nr - round) + c];
        // The first AddRoundKey and the final round have no MixColumns in the equivalent inverse
        // cipher, so their keys stay as they are.
        if (round == 0 || round == Nr) continue;
        if (way == Path::aesni) {
            // When the AES instructions are the path, their InvMixColumns transforms the four
            // words; otherwise invMixColumn does it in arithmetic.
            aesni::invMixColumns(words);
        } else {
            for (unsigned c = 0; c < 4; ++c) words[c] = invMixColumn(words[c]);
        }
    }

    // Members are assigned only after both expansions finish.
    key_.assign(key.begin(), key.begin() + keyOctets);
    encryptKeys_ = w;
    decryptKeys_ = d;
    storeOctets(w, encryptOctets_);
    storeOctets(d, decryptOctets_);
    // Without SSSE3 the shuffle arrays are left as they were.
    if ((processor::detectedFeatures() & processor::featureSsse3) != 0) {
        vperm::prepareEncryptKeys(Nr, encryptOctets_.data(), shuffleEncrypt_.data());
        vperm::prepareDecryptKeys(Nr, decryptOctets_.data(), shuffleDecrypt_.data());
    }
    // keySet_ is set last; encryptBlock and decryptBlock pass it to checkBlock.
    keySet_ = true;
    return NCipherDef::statusOk;
}

// These three instantiations match the extern declarations in the header and are the only
// parameter sets its static_asserts accept.
template class NBlockCipherAlg_Rijndael<4, 4, 10>;
template class NBlockCipherAlg_Rijndael<6, 4, 12>;
template class NBlockCipherAlg_Rijndael<8, 4, 14>;

}  // namespace quorvel
