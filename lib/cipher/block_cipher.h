#pragma once
// NBlockCipher: the cipher interface for block ciphers over three instances K1, K2, K3 of one
// block algorithm, with the single and triple cascades, the chaining modes ECB, CBC, CFB, OFB
// and CTR with six padding formats, CMAC, and the key encoding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bigint/octet_string.h"
#include "cipher/block_cipher_alg.h"
#include "cipher/block_cipher_def.h"
#include "cipher/cipher.h"
#include "codec/pseudo_random.h"

namespace quorvel {

using NBlockCipherInterface =
    NCipher<NOctetString, NBlockCipherDef::block_cipher_key_struct_type, NOctetString,
            NBlockCipherDef::block_cipher_mode_type, NBlockCipherDef::block_cipher_format_type, std::uint32_t>;

// True when x is base raised to a whole power of at least 1.
bool isPowerOf(std::uint32_t x, std::uint32_t base) noexcept;

// The keys: the first one, two or three of K1, K2, K3 carry a key (the key count, keyStruct()).
// Raw key octets are cut into keys of the algorithm's key length, at most three.
//
// The operations, each a begin followed by one step through the public layer of NCipher:
//   beginEncrypt/beginDecrypt (mode, format, width, iv), then encrypt/decrypt: the chaining
//     modes 0 to 4; the width is the CFB segment width in bits (1, 2, 4 or whole octets
//     dividing the block); the IV is one block for CBC, CFB and OFB, ignored by ECB, and for
//     CTR every counter block the message needs, one per block, used as given.
//   beginSign/beginVerify (mode with chaining 5, format, width, iv), then sign/verify: CMAC
//     tags of 1 to blockBits() bits; the format and the IV are not used.
// A cascade (kind 1 or 2) needs two or three keys. Statuses: 4 without a key or for a mode no
// operation serves, 5 for a cascade on one key or a chaining the step cannot run, 3 for an IV,
// width or data length that does not fit, 2 for an unknown padding format at encryption or
// bad padding at decryption.
//
// A copy (and a clone) carries the keys, the operation under way with its stored mode, IV and
// pending octets, and the CMAC state; it gets a freshly seeded generator of its own.
class NBlockCipher : public NBlockCipherInterface, public NBlockCipherDef {
public:
    ~NBlockCipher() override;

    // statusBadLength, changing nothing, for fewer octets than one key.
    status_type setKeyBytes(const NOctetString& raw);
    // The key octets of the keys in use, K1 first.
    NOctetString keyBytes() const;
    // The raw key octets times 8 for count keys (parity bits of DES included); 0 for a count
    // outside 1 to 3.
    std::uint32_t keyBitsFor(std::int32_t count) const;

    NOctetString doOid() const override;
    NOctetString doParameters() const override;
    operation_type doCapabilitiesFor(block_cipher_mode_type mode) const override;
    std::uint32_t doBlockBits() const override;
    NOctetString doExportKey() const override;
    std::uint32_t doKeyBits() const override;  // key strength: DES counts 56 bits a key
    bool doIsKeySet() const override;

protected:
    NBlockCipher();
    NBlockCipher(const NBlockCipher& other);

    // Takes three algorithm instances of one class as K1, K2, K3 and owns them from then on.
    // False, changing nothing, unless the vector holds exactly three non-null instances.
    bool setAlgorithms(std::vector<std::unique_ptr<NBlockCipherAlg>>& algorithms);

    // One block through the cascade of the stored mode: in holds at least one block (only the
    // first is read), out exactly one; they may be the same string.
    status_type cascadeEncryptBlock(const NOctetString& in, NOctetString& out);
    status_type cascadeDecryptBlock(const NOctetString& in, NOctetString& out);

    // Appends the padding of the format so that the data become a whole number of units: format 0
    // only when they are not, formats 1 to 5 always (a whole unit when they are). Format 4 draws
    // its random octets from the object's generator. False, leaving the data alone, for any
    // other format.
    // REQUIRES: 1 <= unit <= 255 (the pad length is written into one octet).
    bool applyPadding(NOctetString& data, block_cipher_format_type format, std::uint32_t unit);
    // Checks the padding of the format at the end of the data and removes it; false, leaving the
    // data alone, when it is not valid. Format 0 and ids above 5 remove nothing and accept. The
    // length octet of formats 3 to 5 is not compared with the unit: any length up to the data is
    // accepted when the octets under it pass.
    static bool removePadding(NOctetString& data, block_cipher_format_type format);

    status_type doImportKey(const NOctetString& encoded) override;

    status_type doBeginEncrypt(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                               const NOctetString& iv) override;
    status_type doEncrypt(const NOctetString& input, NOctetString& output) override;
    status_type doEncryptUpdate(const NOctetString& input, NOctetString& output) override;
    status_type doEncryptFinal(NOctetString& output) override;
    status_type doBeginDecrypt(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                               const NOctetString& iv) override;
    status_type doDecrypt(const NOctetString& input, NOctetString& output) override;
    status_type doDecryptUpdate(const NOctetString& input, NOctetString& output) override;
    status_type doDecryptFinal(NOctetString& output) override;
    status_type doBeginSign(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                            const NOctetString& iv) override;
    status_type doSign(const NOctetString& message, NOctetString& tag) override;
    status_type doSignUpdate(const NOctetString& message) override;
    status_type doSignFinal(NOctetString& tag) override;
    status_type doBeginReservedA(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                                 const NOctetString& iv) override;
    status_type doReservedA() override;
    // The second and third encryption entries: one-shot only, and a CFB width must be a width
    // of which the block size is a power.
    status_type doBeginEncryptB(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                                const NOctetString& iv) override;
    status_type doEncryptB(const NOctetString& input, NOctetString& output) override;
    status_type doBeginDecryptB(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                                const NOctetString& iv) override;
    status_type doDecryptB(const NOctetString& input, NOctetString& output) override;
    status_type doBeginVerify(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                              const NOctetString& iv) override;
    status_type doVerify(const NOctetString& tag, const NOctetString& message) override;
    status_type doVerifyUpdate(const NOctetString& message) override;
    status_type doVerifyFinal(const NOctetString& tag) override;
    status_type doBeginReservedB(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                                 const NOctetString& iv) override;
    status_type doReservedB() override;
    status_type doBeginEncryptC(block_cipher_mode_type mode, block_cipher_format_type format, std::uint32_t param,
                                const NOctetString& iv) override;
    status_type doEncryptC(const NOctetString& input, NOctetString& output) override;

private:
    std::size_t blockOctets() const { return doBlockBits() / 8; }
    std::size_t keyOctets() const { return algorithms_[0]->keyBits() / 8; }

    status_type cascadeBlock(std::int32_t cascade, bool encrypt, const NOctetString& in, NOctetString& out);

    // A cascade resolved once for all the blocks of a call: its steps in the order of
    // encryption, each an algorithm in one direction, run over raw memory. The operations are
    // those of NBlockCipherAlg, with the same rules on overlapping memory.
    class Cascade {
    public:
        void encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
        void decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
        void encryptXor(const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
        void decryptXor(const std::uint8_t* in, const std::uint8_t* x, std::uint8_t* out, std::size_t n) const;
        void feedback(NBlockCipherAlg::Feedback kind, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t n) const;

        struct Step {
            const NBlockCipherAlg* alg;
            bool encrypt;
        };
        Step steps[3] = {};
        int count = 0;
        std::size_t blockOctets = 0;

    private:
        // The steps over n blocks in place in out, the first from in.
        void run(bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
        // run over n blocks of crypted a first-level-cache-sized chunk at a time, into out or,
        // with a mask, XORed with the mask's blocks into out.
        void inChunks(bool encrypt, const std::uint8_t* crypted, const std::uint8_t* mask, std::uint8_t* out,
                      std::size_t n) const;
    };
    // The steps of the cascade; statusNotReady or statusBadMode, as cascadeBlock answers, when
    // it cannot run. The algorithms' keys are not checked.
    status_type cascadeSteps(std::int32_t cascade, Cascade& steps) const;
    // The cascade of the stored mode, statusNotReady too when one of its algorithms has no key:
    // the status each of its blocks would get from cascadeEncryptBlock or cascadeDecryptBlock.
    status_type resolveCascade(Cascade& steps) const;

    // The begin checks shared by every family, then those of the encryption entries.
    status_type checkKeysFor(const block_cipher_mode_type& mode) const;
    status_type beginCipher(const block_cipher_mode_type& mode, std::uint32_t width, const NOctetString& iv,
                            bool widthIsRoot);
    status_type beginMac(const block_cipher_mode_type& mode, std::uint32_t width);

    // The operation of the stored chaining mode; in is read only, out receives only this
    // call's output, and final is set on the last call of a message, which pads (encryption)
    // or unpads (decryption). One-shot calls set final, update calls clear it, and final calls
    // pass an empty input.
    status_type runChaining(const NOctetString& in, NOctetString& out, bool final, bool encrypt);
    status_type encryptEcb(const NOctetString& in, NOctetString& out, bool final);
    status_type decryptEcb(const NOctetString& in, NOctetString& out, bool final);
    status_type encryptCbc(const NOctetString& in, NOctetString& out, bool final);
    status_type decryptCbc(const NOctetString& in, NOctetString& out, bool final);
    status_type encryptOfb(const NOctetString& in, NOctetString& out, bool final);
    status_type decryptOfb(const NOctetString& in, NOctetString& out, bool final);
    status_type encryptCtr(const NOctetString& in, NOctetString& out, bool final);
    status_type decryptCtr(const NOctetString& in, NOctetString& out, bool final);
    status_type encryptCfb(const NOctetString& in, NOctetString& out, bool final);
    status_type decryptCfb(const NOctetString& in, NOctetString& out, bool final);
    // The bodies that OFB, CTR and CFB share between the two directions.
    status_type ofb(const NOctetString& in, NOctetString& out, bool final, bool encrypt);
    status_type ctr(const NOctetString& in, NOctetString& out, bool final, bool encrypt);
    status_type cfb(const NOctetString& in, NOctetString& out, bool final, bool encrypt);

    // The pending octets followed by in, with room for one more unit of padding.
    NOctetString joinPending(const NOctetString& in, std::size_t unit) const;
    // The octets of a call: in itself when nothing is pending and out is another string,
    // otherwise joinPending's copy made in joined.
    const NOctetString& callInput(const NOctetString& in, const NOctetString& out, NOctetString& joined,
                                  std::size_t unit) const;
    // The block frame of ECB, CBC, OFB and CTR: bulk(cascade, from, to, n) turns n whole
    // blocks into as many output blocks (from and to never overlap) and returns how many it
    // did; fewer than n (CTR out of counter blocks) ends the call with statusBadLength.
    // Encryption pads at the final call (badFormat for an unknown format); decryption needs
    // whole blocks at the final call (at every call with wholeBlocksAlways) and unpads the
    // last block of the final call.
    template <class Bulk>
    status_type encryptBlocks(const NOctetString& in, NOctetString& out, bool final, status_type badFormat,
                              Bulk&& bulk);
    template <class Bulk>
    status_type decryptBlocks(const NOctetString& in, NOctetString& out, bool final, bool wholeBlocksAlways,
                              Bulk&& bulk);

    bool prepareCmac(const block_cipher_mode_type& mode);
    status_type cmacProcess(const NOctetString& input, bool final);
    NOctetString cmacTag() const;

    std::array<std::unique_ptr<NBlockCipherAlg>, 3> algorithms_;  // K1, K2, K3
    cmac_register_type cmac_;
    NOctetString pending_;  // input held back between the calls of one operation
    NPseudoRandomGenerator63 generator_;  // random padding octets
    NOctetString intermediate_;  // the block between the steps of a triple cascade
};

}  // namespace quorvel
