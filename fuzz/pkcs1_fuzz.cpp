// PKCS#1 decoding and verification through a fixed 1024-bit key: the input chooses the scheme,
// the hashes and the salt length, and supplies the encoded block itself, which is turned into a
// ciphertext (or signature) with the opposite key so that the decoder sees exactly those octets.
// A message encrypted (or signed) must decrypt (or verify) again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

namespace {

using namespace quorvel;
using Private = NRsaPrivateKey<16384>;
using Public = NRsaPublicKey<16384>;
using Number = Private::number_type;

// A throwaway key made for this target with OpenSSL (RSAPrivateKey and RSAPublicKey DER).
constexpr std::string_view privateDer =
    "3082025b02010002818100bd285adfc2ec508874aa4e39ddd896de1072bac74d3a57643bc20d3a561ad50157443b0b05"
    "d5c7fe71d9dce1be84016e5f64cc2e28cfd874205ab65e8d0ff0483618657baff6385c2f2cefa7b717f13f3e571cdd5b"
    "587c71cb2e639beb47ee1373c3a08e0af02a80c93b5c3a64d2ac7f0b6d4c666ad98c3148a01a140fb134810203010001"
    "0281803879c7000de39e7bcf5155bfc333ba7f9cab948692d13b6c6ac71a49f391594d682fafed2f95cf7b71a4996531"
    "0b9a9dc88f80c2bb5eab02a8f24c86d8590ce50ef9f1baf7c37efb90080359bf7a19262780b7cdbfdcd12cb85bf03800"
    "13bcafe0c716e3355e7135eabe3bd466429e80ac91ddb8fc107783f965b7f3ba5788bd024100e49b8391cc7e9d39294e"
    "3bd1cccda884f57fb3b092ee7aa3a425862591e85c577155bf4853eed5e066aef2fa78f808c2bbffb04cbb91608e455c"
    "0d53c957eb3f024100d3d2b9bc71a661c770a283b7f197b736623cdab7e6c5dd345360d44e092676c65d8740b5f3e633"
    "8f780ad3bd34920e8b1dc528b898bf2457f7e686b1b8edb03f024009b363b0e32998485dad59327ceb5934532a99186c"
    "13bc968717a48aa197679bba4e76307e874b021bb95ecc2c27f24f39250f792218782d715a07a2bf8f80870240376d73"
    "b6b0d285d18752af3ee9d3f6581fbaa6ccea712a21f0136d5a8220738212a53ab4a1fec1cd2fef3d5acc2fcfe86d40d3"
    "1802b8398d5f4c0e40e11029470240186305523ea8b421f3e9c76c8d4ba8cdfd88776633a179fff772ea2d15e2aa1c4b"
    "e50e8c489183df1f33bffcfdfbeec177c64000887e6eccb257846ec5ca2133";
constexpr std::string_view publicDer =
    "30818902818100bd285adfc2ec508874aa4e39ddd896de1072bac74d3a57643bc20d3a561ad50157443b0b05d5c7fe71"
    "d9dce1be84016e5f64cc2e28cfd874205ab65e8d0ff0483618657baff6385c2f2cefa7b717f13f3e571cdd5b587c71cb"
    "2e639beb47ee1373c3a08e0af02a80c93b5c3a64d2ac7f0b6d4c666ad98c3148a01a140fb134810203010001";
constexpr std::size_t k = 128;  // octets of the modulus

NOctetString fromHex(std::string_view hex) {
    NOctetString out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    }
    return out;
}

struct Keys {
    Private privateKey;
    Public publicKey;
    Keys() {
        FUZZ_CHECK(privateKey.importKey(fromHex(privateDer)) == NCipherDef::statusOk);
        FUZZ_CHECK(publicKey.importKey(fromHex(publicDer)) == NCipherDef::statusOk);
    }
};

Keys& keys() {
    static Keys instance;
    return instance;
}

// The block as a number below n (its top octet cleared), sent through one of the primitives.
NOctetString through(const NOctetString& block, bool usePrivate) {
    NOctetString octets(1, 0);
    octets.insert(octets.end(), block.begin(), block.end());
    octets[1] = 0;
    Number in(octets, true);
    Number out;
    const bool ok = usePrivate ? keys().privateKey.privateOperation(in, out) : keys().publicKey.publicOperation(in, out);
    FUZZ_CHECK(ok);
    return out.toOctets(static_cast<std::uint32_t>(k), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Selector: bit 0 chooses PKCS#1 v1.5 or v2.1, bit 1 decryption or verification, bits 2-3
    // what is fed: the encoded block, the raw input, or a round trip of the message.
    const unsigned selector = data[0];
    const bool v21 = (selector & 1) != 0;
    const bool verifying = (selector & 2) != 0;
    const unsigned feed = (selector >> 2) % 3;
    const digest_algorithm_type hash = data[1] % 11;
    const digest_algorithm_type mgfHash = data[2] % 11;
    const std::uint32_t salt = data[3];
    const std::uint8_t* body = data + 4;
    const std::size_t bodySize = size - 4;
    NOctetString block(body, body + std::min(bodySize, k));
    block.resize(k, 0);
    const NOctetString rest(body + std::min(bodySize, k), body + bodySize);
    const NOctetString raw(body, body + bodySize);

    const NRsaDef::rsa_format_type format = v21 ? NRsaDef::formatPkcs1V21 : NRsaDef::formatPkcs1V15;
    Private& privateKey = keys().privateKey;
    Public& publicKey = keys().publicKey;
    NOctetString out;
    if (!verifying) {
        const NRsaDef::rsa_param_type param(hash, mgfHash, rest);
        if (feed == 2) {
            NOctetString cipherText;
            if (publicKey.beginEncrypt(0, format, param, {}) == NCipherDef::statusOk &&
                publicKey.encrypt(rest, cipherText) == NCipherDef::statusOk) {
                FUZZ_CHECK(privateKey.beginDecrypt(0, format, param, {}) == NCipherDef::statusOk);
                FUZZ_CHECK(privateKey.decrypt(cipherText, out) == NCipherDef::statusOk);
                FUZZ_CHECK(out == rest);
            }
        } else if (privateKey.beginDecrypt(0, format, param, {}) == NCipherDef::statusOk) {
            // The decoder sees the block itself, or whatever the raw input converts to.
            privateKey.decrypt(feed == 0 ? through(block, false) : raw, out);
        }
    } else {
        const NRsaDef::rsa_param_type param(hash, mgfHash, salt);
        if (feed == 2) {
            NOctetString signature;
            if (privateKey.beginSign(0, format, param, {}) == NCipherDef::statusOk &&
                privateKey.sign(rest, signature) == NCipherDef::statusOk) {
                FUZZ_CHECK(publicKey.beginVerify(0, format, param, {}) == NCipherDef::statusOk);
                FUZZ_CHECK(publicKey.verify(signature, rest) == NCipherDef::statusOk);
            }
        } else if (publicKey.beginVerify(0, format, param, {}) == NCipherDef::statusOk) {
            // The verifier recovers the block from the signature, or reads the raw input.
            publicKey.verify(feed == 0 ? through(block, true) : raw, rest);
        }
    }
    return 0;
}
