// NRsa: the guarded modular exponentiation and the random octets of the RSA keys.

#include "rsa/rsa.h"

#include <algorithm>

namespace quorvel {

template <std::uint32_t bits>
bool NRsa<bits>::modExp(const number_type& modulus, const number_type& exponent, const number_type& input,
                        number_type& output) {
    if (modulus.sign() != NLongNum::signPositive || exponent.sign() != NLongNum::signPositive) return false;
    if (input.sign() == NLongNum::signNegative || input.status() != NLongNum::statusExact) return false;
    number_type result;
    number_type::powMod(result, input, exponent, modulus);
    if (result.status() != NLongNum::statusExact) return false;
    output = result;
    return true;
}

template <std::uint32_t bits>
NOctetString NRsa<bits>::randomNonzeroOctets(std::uint32_t count) {
    const std::size_t fixed = std::min<std::size_t>(count, fixedOctets_.size());
    NOctetString out(fixedOctets_.begin(), fixedOctets_.begin() + static_cast<std::ptrdiff_t>(fixed));
    fixedOctets_.erase(fixedOctets_.begin(), fixedOctets_.begin() + static_cast<std::ptrdiff_t>(fixed));
    out.reserve(count);
    while (out.size() < count) {
        out.push_back(static_cast<std::uint8_t>(randomInRange<std::uint32_t>(generator, 0, 255) + 1));
    }
    return out;
}

template class NRsa<16384>;

namespace rsa_detail {

NOctetString rsaEncryptionOid() { return {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}; }

NOctetString rsaEncryptionParameters() { return {0x05, 0x00}; }

std::uint32_t messageBits(std::uint32_t keyBits, NRsaDef::rsa_format_type format,
                          const NRsaDef::rsa_param_type& param) {
    switch (format) {
        case NRsaDef::formatNone:
            return keyBits;
        case NRsaDef::formatPkcs1V15:
            return positiveDifference(keyBits, 88);  // 00 02, eight padding octets at least, 00
        case NRsaDef::formatPkcs1V21:
            return positiveDifference(keyBits, 2 * digestBitsOf(param.hash()) + 16);  // 00, seed, label hash, 01
        default:
            return 0;
    }
}

NCipherDef::status_type beginRunningDigest(std::unique_ptr<NDigest>& runningDigest, digest_algorithm_type hash) {
    runningDigest.reset();
    runningDigest = createDigest(hash);
    return runningDigest->begin() ? NCipherDef::statusOk : NCipherDef::statusNotReady;
}

}  // namespace rsa_detail

}  // namespace quorvel
