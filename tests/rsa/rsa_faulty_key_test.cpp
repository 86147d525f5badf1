// CRT keys whose parts do not fit together: the fault attack on CRT recovers a prime of n from
// one wrong result, so such a key must never give one. Keys whose primes cannot work are
// refused at import; the others refuse each result that the public operation does not undo.

#include <gtest/gtest.h>

#include <functional>

#include "rsa/rsa_der.h"
#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

// One 1024-bit two-prime key made by OpenSSL, shared by the cases.
class RsaFaultyCrtKey : public ::testing::Test {
protected:
    static void SetUpTestSuite() { key() = generateKey(1024, 2); }
    static Pkey& key() {
        static Pkey k;
        return k;
    }
    static Number n() { return keyNumber(key().get(), OSSL_PKEY_PARAM_RSA_N); }
    static Number e() { return keyNumber(key().get(), OSSL_PKEY_PARAM_RSA_E); }
    static std::vector<Triplet> triplets() { return opensslTriplets(key().get(), 2); }

    // The DER RSAPrivateKey of n, e and the triplets (whatever they hold), with version 0 and
    // d = 0.
    static NOctetString der(const Number& modulus, const std::vector<Triplet>& t) {
        NOctetString body = hexOctets("020100");
        for (const Number& x : {modulus, e(), Number(), t[1].prime, t[0].prime, t[1].exponent, t[0].exponent,
                                t[1].coefficient}) {
            rsa_der::append(body, rsa_der::integer(x));
        }
        return rsa_der::sequence(body);
    }
};

struct Fault {
    const char* name;
    std::function<void(std::vector<Triplet>&)> apply;
    bool primesUsable;  // whether the import can take the primes (the results are wrong anyway)
};

const Fault kFaults[] = {
    {"p = q", [](std::vector<Triplet>& t) { t[1].prime = t[0].prime; }, false},
    {"qInv + 1", [](std::vector<Triplet>& t) { t[1].coefficient += Number(1); }, true},
    {"p and q swapped", [](std::vector<Triplet>& t) { std::swap(t[0], t[1]); t[1].coefficient = t[0].coefficient; }, true},
    {"dP + 2", [](std::vector<Triplet>& t) { t[1].exponent += Number(2); }, true},
    {"dQ + 2", [](std::vector<Triplet>& t) { t[0].exponent += Number(2); }, true},
    {"p even", [](std::vector<Triplet>& t) { t[1].prime += Number(1); }, false},
};

TEST_F(RsaFaultyCrtKey, PrivateOperationRefusesEveryWrongResult) {
    std::mt19937_64 rng(28);
    // Below every faulty key's modulus too: with p = q it is the square of the first prime,
    // below n when that prime is the smaller one, and a larger m would be refused as out of
    // range before the private operation runs.
    const Number firstSquared = triplets()[0].prime * triplets()[0].prime;
    const Number m = randomBelow(rng, firstSquared < n() ? firstSquared : n());
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        std::vector<Triplet> t = triplets();
        fault.apply(t);
        PrivateKey crt;
        ASSERT_EQ(crt.setCrtKey(t, e()), NCipherDef::statusOk);
        Number out(99);
        EXPECT_FALSE(crt.privateOperation(m, out));
        EXPECT_EQ(out, Number(99));
        // Through the cipher interface: the operation's failure status, no signature.
        ASSERT_EQ(crt.beginSign(0, NRsaDef::formatPkcs1V15, NRsaDef::rsa_param_type(8), {}), NCipherDef::statusOk);
        NOctetString signature;
        EXPECT_EQ(crt.sign(hexOctets("616263"), signature), NCipherDef::statusNotReady);
        EXPECT_TRUE(signature.empty());
        ASSERT_EQ(crt.beginDecrypt(0, NRsaDef::formatNone, {}, {}), NCipherDef::statusOk);
        NOctetString plain;
        EXPECT_EQ(crt.decrypt(m.toOctets(128, true), plain), NCipherDef::statusNotReady);
        EXPECT_TRUE(plain.empty());
    }
    // The key as made still works, and the check leaves keys without e alone.
    PrivateKey good;
    ASSERT_EQ(good.setCrtKey(triplets(), e()), NCipherDef::statusOk);
    Number s;
    ASSERT_TRUE(good.privateOperation(m, s));
    Number back;
    PublicKey pub;
    ASSERT_EQ(pub.setKey(n(), e()), NCipherDef::statusOk);
    ASSERT_TRUE(pub.publicOperation(s, back));
    EXPECT_EQ(back, m);
    PrivateKey withoutE;
    ASSERT_EQ(withoutE.setCrtKey(triplets(), Number()), NCipherDef::statusOk);
    Number s2;
    ASSERT_TRUE(withoutE.privateOperation(m, s2));
    EXPECT_EQ(s2, s);
}

TEST_F(RsaFaultyCrtKey, ImportRefusesPrimesThatCannotWork) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        std::vector<Triplet> t = triplets();
        fault.apply(t);
        // n as the file would carry it for these primes (their product) and as the true key's.
        Number product(t[0].prime);
        product *= t[1].prime;
        for (const Number& modulus : {product, Number()}) {
            PrivateKey key;
            const NCipherDef::status_type expected = fault.primesUsable ? NCipherDef::statusOk : NCipherDef::statusBadEncoding;
            ASSERT_EQ(key.importKey(der(modulus, t)), expected);
            if (expected != NCipherDef::statusOk) {
                EXPECT_EQ(key.keyStruct(), NRsaDef::keyNone);
                continue;
            }
            // Imported with n and e: every result is checked and the wrong one refused.
            if (modulus.isNotZero()) {
                Number out;
                EXPECT_FALSE(key.privateOperation(Number(2), out));
            }
        }
    }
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
