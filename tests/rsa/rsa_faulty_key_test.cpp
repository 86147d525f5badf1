// CRT keys whose parts do not fit together: the fault attack on CRT recovers a prime of n from
// one wrong result, so such a key must never give one, whether it holds n and e or not. Keys
// whose primes cannot work are refused at import; the others refuse each result that the
// public operation does not undo, with the key's e or, without one, the exponent its CRT
// exponents imply.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "rsa/rsa_der.h"
#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

// One 1024-bit key made by OpenSSL per number of primes, shared by the cases.
class RsaFaultyCrtKey : public ::testing::Test {
protected:
    static EVP_PKEY* key(unsigned primes = 2) {
        static std::map<unsigned, Pkey> keys;
        Pkey& k = keys[primes];
        if (!k) k = generateKey(1024, primes);
        return k.get();
    }
    static Number n(unsigned primes = 2) { return keyNumber(key(primes), OSSL_PKEY_PARAM_RSA_N); }
    static Number e(unsigned primes = 2) { return keyNumber(key(primes), OSSL_PKEY_PARAM_RSA_E); }
    static std::vector<Triplet> triplets(unsigned primes = 2) { return opensslTriplets(key(primes), primes); }
};

// The DER RSAPrivateKey of n, e and the triplets (whatever they hold), with d = 0 and, for more
// than two primes, version 1 and the otherPrimeInfos.
NOctetString der(const Number& modulus, const Number& publicExponent, const std::vector<Triplet>& t) {
    NOctetString body = hexOctets(t.size() > 2 ? "020101" : "020100");
    for (const Number& x : {modulus, publicExponent, Number(), t[1].prime, t[0].prime, t[1].exponent, t[0].exponent,
                            t[1].coefficient}) {
        rsa_der::append(body, rsa_der::integer(x));
    }
    if (t.size() > 2) {
        NOctetString infos;
        for (std::size_t i = 2; i < t.size(); ++i) {
            NOctetString info = rsa_der::integer(t[i].prime);
            rsa_der::append(info, rsa_der::integer(t[i].exponent));
            rsa_der::append(info, rsa_der::integer(t[i].coefficient));
            rsa_der::append(infos, rsa_der::sequence(info));
        }
        rsa_der::append(body, rsa_der::sequence(infos));
    }
    return rsa_der::sequence(body);
}

Number productOf(const std::vector<Triplet>& t) {
    Number product(1);
    for (const Triplet& triplet : t) product *= triplet.prime;
    return product;
}

struct Fault {
    const char* name;
    std::function<void(std::vector<Triplet>&)> apply;
    bool primesUsable;  // whether the import can take the primes (the results are wrong anyway)
    unsigned leastPrimes = 2;  // the fault needs a key of this many primes
};

const Fault kFaults[] = {
    {"p = q", [](std::vector<Triplet>& t) { t[1].prime = t[0].prime; }, false},
    {"qInv + 1", [](std::vector<Triplet>& t) { t[1].coefficient += Number(1); }, true},
    {"p and q swapped", [](std::vector<Triplet>& t) { std::swap(t[0], t[1]); t[1].coefficient = t[0].coefficient; }, true},
    {"dP + 2", [](std::vector<Triplet>& t) { t[1].exponent += Number(2); }, true},
    {"dQ + 2", [](std::vector<Triplet>& t) { t[0].exponent += Number(2); }, true},
    {"p even", [](std::vector<Triplet>& t) { t[1].prime += Number(1); }, false},
    {"third exponent + 2", [](std::vector<Triplet>& t) { t[2].exponent += Number(2); }, true, 3},
    {"third coefficient + 1", [](std::vector<Triplet>& t) { t[2].coefficient += Number(1); }, true, 3},
};

// The ways a CRT key reaches the private operation: set with or without e (the RSA page sets it
// without e when the exponent field is empty), and read from a file with n and e, without e
// (publicExponent 0), or without n (modulus 0). A file's n is the product of its primes.
struct Path {
    const char* name;
    bool fromFile;
    std::function<NCipherDef::status_type(PrivateKey&, const std::vector<Triplet>&, const Number& e)> load;
};

const Path kPaths[] = {
    {"set with e", false, [](PrivateKey& k, const std::vector<Triplet>& t, const Number& e) { return k.setCrtKey(t, e); }},
    {"set without e", false,
     [](PrivateKey& k, const std::vector<Triplet>& t, const Number&) { return k.setCrtKey(t, Number()); }},
    {"file with n and e", true,
     [](PrivateKey& k, const std::vector<Triplet>& t, const Number& e) { return k.importKey(der(productOf(t), e, t)); }},
    {"file without e", true,
     [](PrivateKey& k, const std::vector<Triplet>& t, const Number&) { return k.importKey(der(productOf(t), Number(), t)); }},
    {"file without n", true,
     [](PrivateKey& k, const std::vector<Triplet>& t, const Number& e) { return k.importKey(der(Number(), e, t)); }},
};

class RsaFaultyCrtKeyPaths : public RsaFaultyCrtKey, public ::testing::WithParamInterface<unsigned> {};

// On every path a key whose parts do not fit together gives no result: the import refuses
// primes that cannot work, and every other such key refuses the private operation, its
// signature and its decryption with the operation's failure status, writing nothing. The key as
// made works on every path, and gives OpenSSL's results.
TEST_P(RsaFaultyCrtKeyPaths, EveryPathRefusesEveryWrongResult) {
    const unsigned primes = GetParam();
    std::mt19937_64 rng(28);
    // Below every faulty key's modulus too: with p = q the first prime appears twice, and the
    // product is smallest when that prime is the smaller one; a larger m would be refused as
    // out of range before the private operation runs.
    std::vector<Triplet> twice = triplets(primes);
    twice[1].prime = twice[0].prime;
    const Number bound = productOf(twice) < n(primes) ? productOf(twice) : n(primes);
    const Number m = randomBelow(rng, bound);
    const NOctetString message = hexOctets("616263");
    const Md sha256(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    const OpensslRsa v15{key(primes), RSA_PKCS1_PADDING, sha256.get(), nullptr, {}};
    const NOctetString cipherText = v15.run(OpensslRsa::Step::encrypt, message);
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        for (const Fault& fault : kFaults) {
            if (primes < fault.leastPrimes) continue;
            SCOPED_TRACE(fault.name);
            std::vector<Triplet> t = triplets(primes);
            fault.apply(t);
            PrivateKey crt;
            const NCipherDef::status_type loaded = path.load(crt, t, e(primes));
            if (path.fromFile && !fault.primesUsable) {
                EXPECT_EQ(loaded, NCipherDef::statusBadEncoding);
                EXPECT_EQ(crt.keyStruct(), NRsaDef::keyNone);
                continue;
            }
            ASSERT_EQ(loaded, NCipherDef::statusOk);
            Number out(99);
            EXPECT_FALSE(crt.privateOperation(m, out));
            EXPECT_EQ(out, Number(99));
            // Through the cipher interface: the operation's failure status, no signature.
            ASSERT_EQ(crt.beginSign(0, NRsaDef::formatPkcs1V15, NRsaDef::rsa_param_type(hashSha256), {}),
                      NCipherDef::statusOk);
            NOctetString signature;
            EXPECT_EQ(crt.sign(message, signature), NCipherDef::statusNotReady);
            EXPECT_TRUE(signature.empty());
            ASSERT_EQ(crt.beginDecrypt(0, NRsaDef::formatNone, {}, {}), NCipherDef::statusOk);
            NOctetString plain;
            EXPECT_EQ(crt.decrypt(m.toOctets(128, true), plain), NCipherDef::statusNotReady);
            EXPECT_TRUE(plain.empty());
        }
        // The key as made: OpenSSL's raw result, signature and decryption.
        PrivateKey good;
        ASSERT_EQ(path.load(good, triplets(primes), e(primes)), NCipherDef::statusOk);
        Number s;
        ASSERT_TRUE(good.privateOperation(m, s));
        EXPECT_EQ(s.toOctets(128, true), opensslRaw(key(primes), m.toOctets(128, true), true));
        ASSERT_EQ(good.beginSign(0, NRsaDef::formatPkcs1V15, NRsaDef::rsa_param_type(hashSha256), {}),
                  NCipherDef::statusOk);
        NOctetString signature;
        ASSERT_EQ(good.sign(message, signature), NCipherDef::statusOk);
        EXPECT_EQ(signature, v15.run(OpensslRsa::Step::sign, message));
        ASSERT_EQ(good.beginDecrypt(0, NRsaDef::formatPkcs1V15, {}, {}), NCipherDef::statusOk);
        NOctetString plain;
        ASSERT_EQ(good.decrypt(cipherText, plain), NCipherDef::statusOk);
        EXPECT_EQ(plain, message);
    }
}

INSTANTIATE_TEST_SUITE_P(Primes, RsaFaultyCrtKeyPaths, ::testing::Values(2u, 3u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return std::to_string(info.param) + "primes";
                         });

// A CRT key without e checks its results with the exponent its CRT exponents imply. The primes
// of the shared key with other public exponents, d and the CRT exponents made by OpenSSL's
// BIGNUM: with an e below both primes the key signs without e as with it, and OpenSSL's
// exponentiation undoes the result; with an e above a prime nothing tells the key from one
// with a wrong exponent, and it gives a result only with its e.
TEST_F(RsaFaultyCrtKey, KeysWithoutTheirExponent) {
    const std::vector<Triplet> made = triplets();
    const Bn p = toBn(made[1].prime);
    const Bn q = toBn(made[0].prime);
    BN_CTX* ctx = BN_CTX_new();
    const Bn pMinusOne(BN_dup(p.get())), qMinusOne(BN_dup(q.get())), lambda(BN_new()), g(BN_new());
    BN_sub_word(pMinusOne.get(), 1);
    BN_sub_word(qMinusOne.get(), 1);
    BN_gcd(g.get(), pMinusOne.get(), qMinusOne.get(), ctx);
    BN_mul(lambda.get(), pMinusOne.get(), qMinusOne.get(), ctx);
    BN_div(lambda.get(), nullptr, lambda.get(), g.get(), ctx);
    std::mt19937_64 rng(5);
    const Number m = randomBelow(rng, n());
    struct Case {
        const char* name;
        int primeBits;  // of e, a prime (so that it is prime to lambda); 0: the key's own 65537
        bool withoutE;  // whether the key without e gives a result
    };
    const Case cases[] = {{"65537", 0, true}, {"e of 100 bits", 100, true}, {"e of 600 bits, above the primes", 600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bn e(c.primeBits == 0 ? BN_dup(toBn(this->e()).get()) : BN_new());
        if (c.primeBits != 0) {
            ASSERT_EQ(BN_generate_prime_ex(e.get(), c.primeBits, 0, nullptr, nullptr, nullptr), 1);
        }
        const Bn d(BN_mod_inverse(nullptr, e.get(), lambda.get(), ctx));
        ASSERT_TRUE(d);
        const Bn dP(BN_new()), dQ(BN_new());
        BN_mod(dP.get(), d.get(), pMinusOne.get(), ctx);
        BN_mod(dQ.get(), d.get(), qMinusOne.get(), ctx);
        const std::vector<Triplet> t = {{made[0].prime, fromBn(dQ.get()), Number()},
                                        {made[1].prime, fromBn(dP.get()), made[1].coefficient}};
        PrivateKey withE;
        PrivateKey withoutE;
        ASSERT_EQ(withE.setCrtKey(t, fromBn(e.get())), NCipherDef::statusOk);
        ASSERT_EQ(withoutE.setCrtKey(t, Number()), NCipherDef::statusOk);
        Number s;
        ASSERT_TRUE(withE.privateOperation(m, s));
        const Bn back(BN_new());
        BN_mod_exp(back.get(), toBn(s).get(), e.get(), toBn(n()).get(), ctx);
        EXPECT_EQ(fromBn(back.get()), m);
        Number s2(99);
        EXPECT_EQ(withoutE.privateOperation(m, s2), c.withoutE);
        EXPECT_EQ(s2, c.withoutE ? s : Number(99));
    }
    BN_CTX_free(ctx);
}

TEST_F(RsaFaultyCrtKey, ConsistentPrimesTable) {
    const Number p = triplets()[1].prime;
    const Number q = triplets()[0].prime;
    Number pq(p);
    pq *= q;
    auto keyOf = [](std::initializer_list<Number> primes) {
        std::vector<Triplet> t;
        for (const Number& r : primes) t.push_back({r, Number(1), Number(1)});
        return t;
    };
    struct Case {
        const char* name;
        std::vector<Triplet> primes;
        Number n;
        bool consistent;
    };
    const Case cases[] = {
        {"the key", keyOf({q, p}), pq, true},
        {"the key without n", keyOf({q, p}), Number(), true},
        {"n not the product", keyOf({q, p}), pq + Number(2), false},
        {"negative n", keyOf({q, p}), Number(pq).negate(), false},
        {"equal primes", keyOf({p, p}), Number(), false},
        {"prime 2", keyOf({Number(2), p}), Number(), false},
        {"prime 1", keyOf({Number(1), p}), Number(), false},
        {"prime 0", keyOf({Number(0), p}), Number(), false},
        {"negative prime", keyOf({Number(3).negate(), p}), Number(), false},
        {"even prime", keyOf({q, p + Number(1)}), Number(), false},
        {"three primes", keyOf({Number(11), Number(13), Number(17)}), Number(2431), true},
        {"three primes, third repeats the first", keyOf({Number(11), Number(13), Number(11)}), Number(1573), false},
        {"three primes, third even", keyOf({Number(11), Number(13), Number(4)}), Number(572), false},
        {"three primes, n of two", keyOf({Number(11), Number(13), Number(17)}), Number(143), false},
        {"smallest primes", keyOf({Number(3), Number(5)}), Number(15), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrivateKey::consistentPrimes(c.primes, c.n), c.consistent) << c.name;
    }
}

}  // namespace
}  // namespace quorvel::testing
