// NRsaPrivateKey: key setting, the plain and CRT private primitive, the key queries and
// RSAPrivateKey DER.

#include "rsa/rsa_private_key.h"

#include <array>
#include <utility>

#include "rsa/rsa_der.h"

namespace quorvel {
namespace {

// The product of the primes in stored order, cut to the number's capacity when it is longer
// (the status then reads statusOverflow).
template <class Triplet>
auto productOfPrimes(const std::vector<Triplet>& triplets) {
    auto product = triplets.front().prime;
    for (std::size_t i = 1; i < triplets.size(); ++i) product *= triplets[i].prime;
    return product;
}

// Whether x lies below the key's modulus: n, or for a CRT key stored without it (n zero) the
// product of its primes. Without either, or with a product beyond the numbers, nothing bounds x
// here and the private operation refuses the key itself.
template <class Number, class Triplet>
bool belowModulus(const Number& x, const Number& n, const std::vector<Triplet>& triplets) {
    if (n.sign() == NLongNum::signPositive) return x < n;
    if (triplets.size() < 2) return true;
    const Number product = productOfPrimes(triplets);
    return product.status() != NLongNum::statusExact || x < product;
}

// Garner's h = (residue - m) t mod r, least non-negative, for residue >= 0 and m >= 0 (t and r
// of the triplet, r positive). Formed in Number itself when t is a residue of r, since the
// difference, its remainder and the remainder of its product with t are then exact there;
// otherwise, or when that product overflows (a prime beyond half of Number), in wider numbers.
template <class Number, class Triplet>
Number garnerCoefficient(const Number& residue, const Number& m, const Triplet& triplet) {
    const Number& r = triplet.prime;
    const Number& t = triplet.coefficient;
    if (t.sign() != NLongNum::signNegative && t < r) {
        Number h(residue);
        h -= m;
        h %= r;
        if (h.sign() == NLongNum::signNegative) h += r;
        h *= t;
        if (h.status() == NLongNum::statusExact) {
            h %= r;
            return h;
        }
    }
    return Number(mod((residue - m) * t, r));
}

// The public exponent that the CRT exponents of a key imply, for a key that holds none: the
// number e, below every r[i] - 1, with e d[i] = 1 mod (r[i] - 1) for every triplet; 0 when
// there is none. A key whose exponents all invert its public exponent gives that exponent here
// when it is below every r[i] - 1, as the exponent of nearly every key is. A wrong exponent
// beside a right one gives none: the right one fixes e below its r - 1, and the wrong one does
// not invert that e. A key whose public exponent is not below each r[i] - 1 cannot be told
// from a wrong one this way, and gives none either. For such a small e the inversion is short:
// Euclid's steps end after about as many as e has digits.
template <class Number, class Triplet>
Number impliedPublicExponent(const std::vector<Triplet>& triplets) {
    const Number one(1);
    Number below(triplets.front().prime);
    --below;
    if (below.sign() != NLongNum::signPositive || triplets.front().exponent.sign() != NLongNum::signPositive) {
        return Number();
    }
    const Number e = modInverse(triplets.front().exponent, below);  // 0 when there is none
    for (std::size_t i = 1; i < triplets.size() && e.isNotZero(); ++i) {
        below = triplets[i].prime;
        --below;
        if (!(e < below) || Number(mod(e * triplets[i].exponent, below)) != one) return Number();
    }
    return e;
}

}  // namespace

template <std::uint32_t bits>
NRsaPrivateKey<bits>::NRsaPrivateKey() {
    setSupportedOperations(supportedMask);
}

template <std::uint32_t bits>
NRsaPrivateKey<bits>::NRsaPrivateKey(const NRsaPrivateKey& other)
    : cipher_type(other),
      NRsa<bits>(other),
      runningDigest(other.runningDigest),
      keyBitLength(other.keyBitLength),
      n(other.n),
      e(other.e),
      d(other.d),
      triplets(other.triplets),
      importedPrivateExponent(other.importedPrivateExponent) {
    setSupportedOperations(supportedMask);
}

template <std::uint32_t bits>
std::unique_ptr<typename NRsaPrivateKey<bits>::cipher_type> NRsaPrivateKey<bits>::clone() const {
    return std::make_unique<NRsaPrivateKey>(*this);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::setKey(const number_type& modulus, const number_type& privateExponent,
                                                     const number_type& publicExponent) {
    number_type newN(modulus);  // copies first: an argument may be one of the key's own numbers
    number_type newE(publicExponent);
    number_type newD(privateExponent);
    n = newN;
    e = newE;
    d = newD;
    triplets.clear();
    importedPrivateExponent.setZero();
    setKeyStruct(NRsaDef::keyModulusExponent);
    keyBitLength = n.bitLength();
    return statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::setCrtKey(const std::vector<prime_triplet_type>& primes,
                                                        const number_type& publicExponent) {
    if (primes.size() < 2) return statusBadEncoding;
    const number_type product = productOfPrimes(primes);
    e = publicExponent;
    d.setZero();
    importedPrivateExponent.setZero();
    triplets = primes;
    n = e.sign() == NLongNum::signPositive ? product : number_type();
    keyBitLength = product.bitLength();
    setKeyStruct(NRsaDef::keyCrt);
    return statusOk;
}

template <std::uint32_t bits>
bool NRsaPrivateKey<bits>::privateOperation(const number_type& input, number_type& output) const {
    if (!isReady() || input.sign() == NLongNum::signNegative) return false;
    if (keyStruct() == NRsaDef::keyModulusExponent) return NRsa<bits>::modExp(n, d, input, output);
    if (keyStruct() != NRsaDef::keyCrt || triplets.size() < 2) return false;
    number_type result;
    if (!crtOperation(input, result)) return false;
    // result^e mod n must give the input back (reduced, as the exponentiation reduces it). A key
    // stored without n is checked modulo the product of its primes, one without e with the
    // exponent its CRT exponents imply; one whose exponents imply none gives no result.
    const bool withModulus = n.sign() == NLongNum::signPositive;
    const number_type product = withModulus ? number_type() : productOfPrimes(triplets);
    const number_type& modulus = withModulus ? n : product;
    if (!withModulus && product.status() != NLongNum::statusExact) return false;
    const bool withExponent = e.sign() == NLongNum::signPositive;
    const number_type implied = withExponent ? number_type() : impliedPublicExponent<number_type>(triplets);
    number_type back;
    if (!NRsa<bits>::modExp(modulus, withExponent ? e : implied, result, back)) return false;
    if (input < modulus ? back != input : back != mod(input, modulus)) return false;
    output = result;
    return true;
}

template <std::uint32_t bits>
bool NRsaPrivateKey<bits>::consistentPrimes(const std::vector<prime_triplet_type>& primes, const number_type& modulus) {
    if (primes.size() < 2) return false;
    const number_type three(3);
    for (std::size_t i = 0; i < primes.size(); ++i) {
        const number_type& r = primes[i].prime;
        if (r < three || !r.testBit(0)) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (primes[j].prime == r) return false;
        }
    }
    if (modulus.isZero()) return true;
    const number_type product = productOfPrimes(primes);
    return product.status() == NLongNum::statusExact && product == modulus;
}

// Garner's recombination, the multi-prime RSADP with the first two primes taken as q, p:
//   m = input^d[0] mod r[0]; then for i = 1 .. u - 1, with R = r[0] ... r[i-1]:
//   h = (input^d[i] mod r[i] - m) t[i] mod r[i] (least non-negative), m = m + R h.
// After step i, 0 <= m < R r[i], so every value stays below the product of all primes, and a
// product of the primes beyond number_type refuses instead of giving a cut result.
// The steps run in number_type itself, without wider temporaries: R h + m is refused exactly
// when it reaches 2^bits, which its product or sum then reports as statusOverflow.
template <std::uint32_t bits>
bool NRsaPrivateKey<bits>::crtOperation(const number_type& input, number_type& output) const {
    number_type m;
    if (!NRsa<bits>::modExp(triplets[0].prime, triplets[0].exponent, input, m)) return false;
    number_type product(triplets[0].prime);
    number_type residue;
    for (std::size_t i = 1; i < triplets.size(); ++i) {
        const prime_triplet_type& triplet = triplets[i];
        if (i > 1) {
            product *= triplets[i - 1].prime;
            if (product.status() != NLongNum::statusExact) return false;
        }
        if (!NRsa<bits>::modExp(triplet.prime, triplet.exponent, input, residue)) return false;
        // m + R h, refused when it reaches 2^bits.
        number_type sum = garnerCoefficient(residue, m, triplet);
        sum *= product;
        if (sum.status() != NLongNum::statusExact) return false;
        sum += m;
        if (sum.status() != NLongNum::statusExact) return false;
        m = sum;
    }
    output = m;
    return true;
}

template <std::uint32_t bits>
std::uint32_t NRsaPrivateKey<bits>::doBlockBits() const {
    if (!isReady() || mode() != 0) return 0;
    return rsa_detail::messageBits(keyBits(), format(), param());
}

template <std::uint32_t bits>
typename NRsaPrivateKey<bits>::number_type NRsaPrivateKey<bits>::exportedPrivateExponent() const {
    if (importedPrivateExponent.isNotZero()) return importedPrivateExponent;
    if (d.isNotZero() || e.sign() != NLongNum::signPositive || triplets.size() < 2) return d;
    // lambda = lcm(r[i] - 1) stays below the product of the primes; it is exact while that
    // product fits, and the primes must exceed 1 for the lcm to exist.
    const number_type one(1);
    number_type product(1);
    number_type lambda(1);
    for (const prime_triplet_type& triplet : triplets) {
        if (triplet.prime.sign() != NLongNum::signPositive || triplet.prime == one) return d;
        product *= triplet.prime;
        if (product.status() != NLongNum::statusExact) return d;
        number_type below(triplet.prime);
        --below;
        lambda = lcm(lambda, below);
    }
    return modInverse(e, lambda);  // 0 when e has no inverse
}

template <std::uint32_t bits>
NOctetString NRsaPrivateKey<bits>::doExportKey() const {
    const bool otherPrimes = triplets.size() >= 3;
    NOctetString body = encodeAsn1Element(0x02, NOctetString{static_cast<std::uint8_t>(otherPrimes ? 1 : 0)});
    rsa_der::append(body, rsa_der::integer(n));
    rsa_der::append(body, rsa_der::integer(e));
    rsa_der::append(body, rsa_der::integer(exportedPrivateExponent()));
    if (triplets.size() >= 2) {
        for (const number_type* x : {&triplets[1].prime, &triplets[0].prime, &triplets[1].exponent,
                                     &triplets[0].exponent, &triplets[1].coefficient}) {
            rsa_der::append(body, rsa_der::integer(*x));
        }
    } else {
        const NOctetString zero = rsa_der::integer(number_type());
        for (int i = 0; i < 5; ++i) rsa_der::append(body, zero);
    }
    if (otherPrimes) {
        NOctetString infos;
        for (std::size_t i = 2; i < triplets.size(); ++i) {
            NOctetString info = rsa_der::integer(triplets[i].prime);
            rsa_der::append(info, rsa_der::integer(triplets[i].exponent));
            rsa_der::append(info, rsa_der::integer(triplets[i].coefficient));
            rsa_der::append(infos, rsa_der::sequence(info));
        }
        rsa_der::append(body, rsa_der::sequence(infos));
    }
    return rsa_der::sequence(body);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doImportKey(const NOctetString& encoded) {
    const NOctetString& sequenceId = rsa_der::sequenceIdentifier();
    std::uint32_t position = 0;
    NOctetString body;
    if (!rsa_der::readElement(encoded, position, sequenceId, body)) return statusBadEncoding;
    position = 0;
    NOctetString version;  // any value passes
    if (!rsa_der::readElement(body, position, rsa_der::integerIdentifier(), version)) return statusBadEncoding;

    enum { modulus, publicExponent, privateExponent, prime1, prime2, exponent1, exponent2, coefficient, fieldCount };
    std::array<number_type, fieldCount> field;
    for (number_type& value : field) {
        const status_type status = rsa_der::readInteger(body, position, value);
        if (status != statusOk) return status;
    }

    // otherPrimeInfos, when the next element is a SEQUENCE: its OtherPrimeInfo entries up to the
    // first element that is not a SEQUENCE or cannot be read.
    std::vector<prime_triplet_type> further;
    NOctetString infos;
    if (rsa_der::readElement(body, position, sequenceId, infos)) {
        std::uint32_t infoPosition = 0;
        NOctetString info;
        while (rsa_der::readElement(infos, infoPosition, sequenceId, info)) {
            // Each entry costs three full numbers: the count is bounded before any is made.
            if (further.size() + 2 >= NRsa<bits>::maxPrimeCount) return statusBadLength;
            prime_triplet_type triplet;
            std::uint32_t p = 0;
            for (number_type* value : {&triplet.prime, &triplet.exponent, &triplet.coefficient}) {
                const status_type status = rsa_der::readInteger(info, p, *value);
                if (status != statusOk) return status;
            }
            further.push_back(std::move(triplet));
        }
    }

    auto positive = [&field](int i) { return field[i].sign() == NLongNum::signPositive; };
    if (positive(prime1) && positive(prime2) && positive(exponent1) && positive(exponent2) && positive(coefficient)) {
        std::vector<prime_triplet_type> read;
        read.reserve(2 + further.size());
        read.push_back({field[prime2], field[exponent2], number_type()});
        read.push_back({field[prime1], field[exponent1], field[coefficient]});
        for (prime_triplet_type& triplet : further) read.push_back(std::move(triplet));
        // Primes that cannot give right results (even, below 3, repeated, or not multiplying
        // to the modulus written) make no key: its results would be wrong, and a wrong CRT
        // result gives the key away.
        if (!consistentPrimes(read, field[modulus])) return statusBadEncoding;
        n = field[modulus];
        e = field[publicExponent];
        d.setZero();  // a CRT key uses its triplets; the exponent read only goes back out
        importedPrivateExponent = field[privateExponent];
        triplets = std::move(read);
        setKeyStruct(NRsaDef::keyCrt);
        keyBitLength = productOfPrimes(triplets).bitLength();
        return statusOk;
    }
    if (positive(modulus) && positive(privateExponent)) {
        n = field[modulus];
        e = field[publicExponent];
        d = field[privateExponent];
        triplets.clear();
        importedPrivateExponent.setZero();
        setKeyStruct(NRsaDef::keyModulusExponent);
        keyBitLength = n.bitLength();
        return statusOk;
    }
    return statusBadEncoding;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doBeginSign(rsa_mode_type, rsa_format_type, rsa_param_type param,
                                                          const NOctetString&) {
    return runningDigest.begin(param.hash());
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doDecrypt(const NOctetString& input, NOctetString& output) {
    // RSADP takes no ciphertext at or above the modulus (RFC 8017, 5.1.2): read as its residue,
    // c + n would decrypt like c. Octets beyond the numbers' capacity are above it as well.
    number_type c;
    if (!rsa_detail::octetsToNumber(input, c) || !belowModulus(c, n, triplets)) return statusBadEncoding;
    if (!privateOperation(c, c)) return statusNotReady;
    const std::uint32_t keyBits = this->keyBits();
    NOctetString block = c.toOctets((keyBits + 7) / 8, true);
    status_type status = statusOk;
    switch (format()) {
        case NRsaDef::formatNone:
            break;
        case NRsaDef::formatPkcs1V15:
            status = NRsa<bits>::decodeEmePkcs1v15(block, block);
            break;
        case NRsaDef::formatPkcs1V21:
            status = NRsa<bits>::decodeEmeOaep(param().hash(), param().mgfHash(), param().label(), block, block, keyBits);
            break;
        default:
            return statusBadMode;
    }
    if (status != statusOk) return status;
    output = std::move(block);
    return statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::signDigest(const NOctetString& digestValue, NOctetString& signature) {
    const std::uint32_t keyBits = this->keyBits();
    const std::uint32_t k = (keyBits + 7) / 8;
    NOctetString block;
    status_type status = statusOk;
    switch (format()) {
        case NRsaDef::formatNone:
            block = digestValue;
            break;
        case NRsaDef::formatPkcs1V15:
            status = NRsa<bits>::encodeEmsaPkcs1v15(param().hash(), digestValue, block, k);
            break;
        case NRsaDef::formatPkcs1V21:
            status = this->encodeEmsaPss(param().hash(), param().mgfHash(), param().saltLength(), digestValue, block,
                                         keyBits - 1);
            break;
        default:
            return statusBadMode;
    }
    if (status != statusOk) return status;
    number_type x;
    if (!rsa_detail::octetsToNumber(block, x)) return statusBadLength;
    if (!privateOperation(x, x)) return statusNotReady;
    signature = x.toOctets(k, true);
    return statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doSign(const NOctetString& message, NOctetString& signature) {
    NOctetString h;
    if (!runningDigest.digest(message, h)) return statusNotReady;
    return signDigest(h, signature);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doSignUpdate(const NOctetString& part) {
    return runningDigest.update(part) ? statusOk : statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPrivateKey<bits>::doSignFinal(NOctetString& signature) {
    NOctetString h;
    if (!runningDigest.final(h)) return statusNotReady;
    return signDigest(h, signature);
}

template class NRsaPrivateKey<16384>;

}  // namespace quorvel
