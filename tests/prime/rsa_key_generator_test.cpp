// The RSA key-pair generator: small keys from fixed draws worked out by hand, refused and
// accepted requests, keys of several sizes and prime counts checked by GMP and OpenSSL, and
// stops from the caller's flag.

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <openssl/param_build.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "bigint/gmp_oracle.h"
#include "prime/rsa_key_generator.h"
#include "prime_test_support.h"
#include "rsa/rsa_test_support.h"
#include "wait_until.h"

namespace quorvel::testing {
namespace {

using Generator = NRsaKeyGenerator<16384>;

// Opens the random source of the prime searches, to fix their draws.
class SeededGenerator : public Generator {
public:
    explicit SeededGenerator(const std::atomic<bool>* stop = nullptr) : Generator(stop) {}
    using Generator::randomSource;

    // The next searches draw these values, each of `width` bits, in order: the register's
    // first 63 outputs are its state, so the values must fit in 63 bits together.
    void fixDraws(const std::vector<std::pair<std::uint64_t, unsigned>>& draws) {
        std::uint64_t value = 0;
        unsigned width = 0;
        for (const auto& [draw, bits] : draws) {
            value = (value << bits) | draw;
            width += bits;
        }
        scheduleBits(randomSource(), value, width);
    }
};

mpz_class gmp(const Number& x) { return toMpz(x); }

bool isProbablePrime(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) > 0; }

std::uint32_t widthOf(const mpz_class& x) { return static_cast<std::uint32_t>(mpz_sizeinbase(x.get_mpz_t(), 2)); }

mpz_class lcmOf(const mpz_class& a, const mpz_class& b) {
    mpz_class l;
    mpz_lcm(l.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return l;
}

mpz_class inverseOf(const mpz_class& x, const mpz_class& m) {
    mpz_class y;
    EXPECT_NE(mpz_invert(y.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t()), 0);
    return y;
}

// The two primes of n, found from e and d by the usual splitting of e d - 1 = 2^t r: some
// base b has b^(2^i r) a square root of 1 mod n other than +-1, and gcd(that - 1, n) splits n.
std::pair<mpz_class, mpz_class> factorFromExponents(const mpz_class& n, const mpz_class& e, const mpz_class& d) {
    mpz_class r = e * d - 1;
    unsigned t = 0;
    while (mpz_even_p(r.get_mpz_t())) {
        r >>= 1;
        ++t;
    }
    for (unsigned long base = 2; base < 200; ++base) {
        mpz_class x;
        const mpz_class b(base);
        mpz_powm(x.get_mpz_t(), b.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
        for (unsigned i = 0; i < t && x != 1 && x != n - 1; ++i) {
            const mpz_class y = x * x % n;
            if (y == 1) {
                mpz_class p;
                const mpz_class xm1 = x - 1;
                mpz_gcd(p.get_mpz_t(), xm1.get_mpz_t(), n.get_mpz_t());
                return {p, n / p};
            }
            x = y;
        }
    }
    ADD_FAILURE() << "n did not split: e d - 1 is no multiple of lambda(n)";
    return {1, n};
}

// OpenSSL's key from its parts, for keys whose own export carries no primes.
Pkey opensslKeyFromParts(const mpz_class& n, const mpz_class& e, const mpz_class& d, const mpz_class& p,
                         const mpz_class& q) {
    std::vector<Bn> parts;
    for (const mpz_class& x : {n, e, d, p, q, mpz_class(d % (p - 1)), mpz_class(d % (q - 1)), inverseOf(q, p)}) {
        parts.push_back(toBn(fromMpz<32768>(x)));
    }
    const char* const names[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
                                 OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                                 OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                 OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    for (std::size_t i = 0; i < parts.size(); ++i) OSSL_PARAM_BLD_push_BN(build, names[i], parts[i].get());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    const bool made = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params) == 1;
    EXPECT_TRUE(made) << "OpenSSL could not take the key's parts";
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return Pkey(key);
}

// Random inputs below n go through the public primitive and back through the private one.
void expectRoundTrips(const PublicKey& pub, const PrivateKey& priv, std::mt19937_64& rng) {
    for (int i = 0; i < 3; ++i) {
        const Number x = randomBelow(rng, pub.modulus());
        Number y;
        Number back;
        ASSERT_TRUE(pub.publicOperation(x, y));
        ASSERT_TRUE(priv.privateOperation(y, back));
        EXPECT_EQ(back, x);
    }
}

// The most primes that OpenSSL's key check accepts in a key of this size; it refuses more as
// an "invalid multi prime key" whatever their values.
std::uint32_t opensslPrimeLimit(std::uint32_t bits) { return bits < 1024 ? 2 : bits < 4096 ? 3 : bits < 8192 ? 4 : 5; }

// Everything a generated key must satisfy, checked by GMP, and for real sizes by OpenSSL
// (within its limit on the number of primes).
void expectSoundKey(const PrivateKey& priv, const PublicKey& pub, std::uint32_t bits, std::uint32_t primeCount,
                    const mpz_class& e) {
    const mpz_class n = gmp(pub.modulus());
    ASSERT_EQ(widthOf(n), bits);
    EXPECT_EQ(gmp(priv.modulus()), n);
    EXPECT_EQ(gmp(pub.publicExponent()), e);
    EXPECT_EQ(gmp(priv.publicExponent()), e);
    const std::uint32_t k = bits / 2;
    const bool realSize = bits >= 512;

    if (primeCount < 2) {
        EXPECT_TRUE(priv.primes().empty());
        const mpz_class d = gmp(priv.privateExponent());
        const auto [a, b] = factorFromExponents(n, e, d);
        ASSERT_EQ(a * b, n);
        EXPECT_NE(a, b);
        // p has bits / 2 bits and its two top bits set; q has (bits + 1) / 2 bits.
        const mpz_class topTwo = mpz_class(3) << (k - 2);
        const bool aFirst = widthOf(a) == k && a >= topTwo && widthOf(b) == bits - k;
        const bool bFirst = widthOf(b) == k && b >= topTwo && widthOf(a) == bits - k;
        EXPECT_TRUE(aFirst || bFirst) << a.get_str() << " " << b.get_str();
        for (const mpz_class& r : {a, b}) {
            EXPECT_TRUE(isProbablePrime(r)) << r.get_str(16);
            mpz_class g;
            const mpz_class rm1 = r - 1;
            mpz_gcd(g.get_mpz_t(), rm1.get_mpz_t(), e.get_mpz_t());
            EXPECT_EQ(g, 1);
        }
        const mpz_class lambda = lcmOf(a - 1, b - 1);
        EXPECT_EQ(d * e % lambda, 1);
        EXPECT_LT(d, lambda);
        EXPECT_GT(d, 0);
        if (realSize) {
            Pkey key = opensslKeyFromParts(n, e, d, a, b);
            ASSERT_TRUE(key);
            EXPECT_TRUE(opensslAccepts(key.get())) << "EVP_PKEY_check refused a " << bits << "-bit plain key";
        }
    } else {
        const std::vector<Triplet>& triplets = priv.primes();
        ASSERT_EQ(triplets.size(), primeCount);
        EXPECT_TRUE(priv.privateExponent().isZero());
        EXPECT_TRUE(triplets[0].coefficient.isZero());
        // The widths add up to bits: bits / c each, one more for the last bits % c primes; the
        // first prime has its two top bits set.
        const std::uint32_t g = bits / primeCount;
        EXPECT_GE(gmp(triplets[0].prime), mpz_class(3) << (g - 2));
        mpz_class product = 1;
        for (std::uint32_t i = 0; i < primeCount; ++i) {
            SCOPED_TRACE("triplet " + std::to_string(i));
            const mpz_class r = gmp(triplets[i].prime);
            EXPECT_EQ(widthOf(r), i >= primeCount - bits % primeCount ? g + 1 : g);
            EXPECT_TRUE(isProbablePrime(r)) << r.get_str(16);
            const mpz_class exponent = gmp(triplets[i].exponent);
            EXPECT_EQ(exponent * e % (r - 1), 1);
            EXPECT_LT(exponent, r - 1);
            if (i > 0) {
                const mpz_class coefficient = gmp(triplets[i].coefficient);
                EXPECT_EQ(coefficient * product % r, 1);
                EXPECT_LT(coefficient, r);
            }
            product *= r;
        }
        EXPECT_EQ(product, n);
        if (realSize && primeCount <= opensslPrimeLimit(bits)) {
            Pkey key = opensslRead(priv.exportKey(), true);
            ASSERT_TRUE(key) << "OpenSSL could not read the exported key";
            EXPECT_TRUE(opensslAccepts(key.get())) << "EVP_PKEY_check refused a " << bits << "-bit key of "
                                                   << primeCount << " primes";
        }
    }
    std::mt19937_64 rng(bits * 31 + primeCount);
    expectRoundTrips(pub, priv, rng);
}

// ---- Fixed draws

// 16-bit keys from draws worked out by hand with the prime table. p is searched in
// [192, 256) (a 6-bit draw), q in [floor(2^15 / p) + 1, 256) (a 7-bit draw); each draw is the
// offset of the first candidate from the range's bottom, moved down to an odd value.
struct SmallKey {
    const char* what;
    std::int32_t e;  // 0 for the default, 17
    std::vector<std::pair<std::uint64_t, unsigned>> draws;
    std::int32_t first, second;  // p and q of a plain key: r_0 and r_1 of a CRT key
    std::uint32_t tries;
};

const SmallKey smallKeys[] = {
    // 255 = 3 5 17, wrap to 193; 184 -> 183, 185, 187, 189 composite, 191.
    {"the walk of p wraps", 0, {{63, 6}, {14, 7}}, 193, 191, 7},
    // 239 - 1 = 14 * 17: refused for e = 17, searched again from 192 -> 193.
    {"p with e | p - 1 is searched again", 0, {{47, 6}, {0, 6}, {14, 7}}, 193, 191, 7},
    // 193 drawn for q equals p and is searched again: 170 -> 171 = 9 * 19, 173.
    {"q equal to p is searched again", 0, {{1, 6}, {23, 7}, {0, 7}}, 193, 173, 4},
    // e = 3 refuses 193 (3 | 192); 197; q from floor(32768 / 197) + 1 = 167, prime.
    {"a given e of 3", 3, {{1, 6}, {5, 6}, {0, 7}}, 197, 167, 3},
};

TEST(RsaKeyGenerator, SmallKeysFromFixedDraws) {
    // A CRT key of two primes makes the same searches in the same order: the first prime found
    // is stored first (as q), the second as p with the coefficient q^-1 mod p.
    for (const SmallKey& c : smallKeys) {
        for (std::uint32_t primeCount : {0u, 2u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(primeCount) + " primes");
            SeededGenerator generator;
            generator.fixDraws(c.draws);
            PrivateKey priv;
            PublicKey pub;
            ASSERT_TRUE(generator.generate(priv, pub, 16, primeCount, Number(c.e)));
            const mpz_class e = c.e == 0 ? 17 : c.e;
            const mpz_class first = c.first;
            const mpz_class second = c.second;
            EXPECT_EQ(gmp(pub.modulus()), first * second);
            EXPECT_EQ(gmp(pub.publicExponent()), e);
            EXPECT_EQ(generator.tries(), c.tries);
            if (primeCount == 0) {
                EXPECT_EQ(priv.keyStruct(), NRsaDef::keyModulusExponent);
                EXPECT_EQ(gmp(priv.privateExponent()), inverseOf(e, lcmOf(first - 1, second - 1)));
            } else {
                EXPECT_EQ(priv.keyStruct(), NRsaDef::keyCrt);
                ASSERT_EQ(priv.primes().size(), 2u);
                const Triplet& q = priv.primes()[0];
                const Triplet& p = priv.primes()[1];
                EXPECT_EQ(gmp(q.prime), first);
                EXPECT_EQ(gmp(q.exponent), inverseOf(e, first - 1));
                EXPECT_EQ(gmp(p.prime), second);
                EXPECT_EQ(gmp(p.exponent), inverseOf(e, second - 1));
                EXPECT_EQ(gmp(p.coefficient), inverseOf(first, second));
            }
            expectSoundKey(priv, pub, 16, primeCount, e);
        }
    }
}

TEST(RsaKeyGenerator, AcceptablePrimes) {
    Generator generator(nullptr);
    struct Case {
        std::int32_t candidate, other, e;
        bool acceptable;
    };
    const Case cases[] = {
        {131, 1, 17, true},     {127, 1, 17, false},  // 7 bits
        {-131, 1, 17, false},                         // not positive
        {131, 3 * 131, 17, false},                    // shares a factor with the primes before
        {139, 5 * 7, 17, true},  {103, 1, 17, false},  // 17 | 102
        {137, 1, 17, false},                          // 17 | 136
        {137, 1, 3, true},       {139, 1, 3, false},   // 3 | 138
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generator.isAcceptablePrime(Number(c.candidate), Number(c.other), Number(c.e)), c.acceptable)
            << c.candidate << " " << c.other << " " << c.e;
    }
}

// ---- Requests: refused ones leave the keys and the count alone; accepted ones begin a key,
// which an outside flag that is already set stops after its first search (one candidate).

struct Request {
    std::uint32_t bits, primeCount;
    std::int32_t e;
};

TEST(RsaKeyGenerator, RefusedAndAcceptedRequests) {
    std::atomic<bool> stop{false};
    SeededGenerator generator(&stop);
    generator.fixDraws(smallKeys[1].draws);
    PrivateKey priv;
    PublicKey pub;
    ASSERT_TRUE(generator.generate(priv, pub, 16, 0, Number(0)));
    const std::uint32_t lastRun = smallKeys[1].tries;
    ASSERT_EQ(generator.tries(), lastRun);

    const Request refused[] = {
        {16385, 0, 0}, {16385, 2, 0}, {15, 0, 0},    {15, 1, 0},     {15, 2, 0},   {23, 3, 0},
        {39, 5, 0},    {16384, 2049, 0}, {1u << 20, 2049, 0}, {0, 0, 0}, {512, 0, 1}, {512, 2, 2},
        {512, 0, 4},   {512, 0, 9},   {512, 2, 65535},
    };
    for (bool stopped : {false, true}) {
        stop = stopped;
        for (const Request& r : refused) {
            PrivateKey untouchedPrivate;
            PublicKey untouchedPublic;
            EXPECT_FALSE(generator.generate(untouchedPrivate, untouchedPublic, r.bits, r.primeCount, Number(r.e)))
                << r.bits << " bits, " << r.primeCount << " primes, e " << r.e;
            EXPECT_EQ(untouchedPrivate.keyStruct(), NRsaDef::keyNone);
            EXPECT_EQ(untouchedPublic.keyStruct(), NRsaDef::keyNone);
            EXPECT_EQ(generator.tries(), lastRun) << "a refused request leaves the last run's count";
        }
    }

    stop = true;
    const Request accepted[] = {
        {16384, 0, 0}, {16384, 1, 0}, {16384, 2, 0}, {16384, 2048, 0}, {16, 0, 0},  {16, 1, 0},
        {16, 2, 0},    {24, 3, 0},    {40, 5, 0},    {2048, 0, 3},     {2048, 2, 65537}, {2048, 0, -5},
    };
    for (const Request& r : accepted) {
        // The keys hold an earlier key, which a stopped run leaves as it was.
        PrivateKey keptPrivate;
        PublicKey keptPublic;
        ASSERT_EQ(keptPrivate.setKey(Number(36863), Number(1073), Number(17)), NCipherDef::statusOk);
        ASSERT_EQ(keptPublic.setKey(Number(36863), Number(17)), NCipherDef::statusOk);
        EXPECT_FALSE(generator.generate(keptPrivate, keptPublic, r.bits, r.primeCount, Number(r.e)));
        EXPECT_EQ(generator.tries(), 1u) << r.bits << " bits, " << r.primeCount << " primes: stopped after one candidate";
        EXPECT_EQ(keptPublic.modulus(), Number(36863));
        EXPECT_EQ(keptPrivate.privateExponent(), Number(1073));
        EXPECT_EQ(keptPrivate.keyStruct(), NRsaDef::keyModulusExponent);
    }
}

TEST(RsaKeyGenerator, DefaultAndGivenExponents) {
    SeededGenerator generator;
    generator.randomSource().setState(0x5DEECE66Dull);
    struct Case {
        std::uint32_t bits, primeCount;
        std::int32_t e, expected;
    };
    const Case cases[] = {
        {323, 0, 0, 17},      {324, 0, 0, 65537},  {323, 2, -1, 17}, {324, 2, -65537, 65537},
        {512, 0, 3, 3},       {512, 2, 65537, 65537}, {600, 3, 257, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, e " + std::to_string(c.e));
        PrivateKey priv;
        PublicKey pub;
        ASSERT_TRUE(generator.generate(priv, pub, c.bits, c.primeCount, Number(c.e)));
        expectSoundKey(priv, pub, c.bits, c.primeCount, c.expected);
    }
}

// ---- Keys of every small size and of real sizes

TEST(RsaKeyGenerator, EverySmallSizeHasExactlyItsBits) {
    // Widths whose remainder modulo the prime count is 2 or more included: the primes' widths
    // add up to the size, and no request throws.
    SeededGenerator generator;
    std::uint64_t seed = 1;
    for (std::uint32_t primeCount : {0u, 1u, 2u, 3u, 4u, 5u}) {
        const std::uint32_t lowest = 8 * std::max(2u, primeCount) + (primeCount >= 4 ? 16 : 0);
        for (std::uint32_t bits = lowest; bits <= 110; ++bits) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(primeCount) + " primes");
            generator.randomSource().setState(seed++);
            PrivateKey priv;
            PublicKey pub;
            ASSERT_TRUE(generator.generate(priv, pub, bits, primeCount, Number(0)));
            expectSoundKey(priv, pub, bits, primeCount, 17);
        }
    }
}

// Sizes for GMP and OpenSSL; three primes of 1001 bits have widths 333, 334 and 334, of 2048
// bits 682, 683 and 683.
class RsaKeyGeneratorSizes : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

TEST_P(RsaKeyGeneratorSizes, SoundKeys) {
    const auto [bits, primeCount] = GetParam();
    SeededGenerator generator;
    generator.randomSource().setState(bits * 7 + primeCount);
    PrivateKey priv;
    PublicKey pub;
    ASSERT_TRUE(generator.generate(priv, pub, bits, primeCount, Number(0)));
    EXPECT_GT(generator.tries(), 1u);
    expectSoundKey(priv, pub, bits, primeCount, 65537);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RsaKeyGeneratorSizes,
                         ::testing::Values(std::pair{512u, 0u}, std::pair{512u, 2u}, std::pair{1000u, 3u},
                                           std::pair{1001u, 3u}, std::pair{1024u, 0u}, std::pair{1025u, 3u},
                                           std::pair{1536u, 4u}, std::pair{2048u, 0u}, std::pair{2048u, 2u},
                                           std::pair{2048u, 3u}, std::pair{2050u, 5u}, std::pair{4096u, 4u}),
                         shapeName);

TEST(RsaKeyGenerator, ManyThreePrimeKeysOfAwkwardSizes) {
    // Sizes one and two bits above a multiple of three, where the first two primes may have a
    // small product: each key still has exactly its bits.
    SeededGenerator generator;
    generator.randomSource().setState(77);
    for (int i = 0; i < 40; ++i) {
        for (std::uint32_t bits : {196u, 197u, 301u, 302u}) {
            PrivateKey priv;
            PublicKey pub;
            ASSERT_TRUE(generator.generate(priv, pub, bits, 3, Number(0)));
            ASSERT_EQ(pub.modulus().bitLength(), bits);
            ASSERT_EQ(priv.primes().size(), 3u);
        }
    }
}

// ---- Stops from another thread

// Whether an answer of another thread is there, without waiting for it.
bool isReady(const std::future<bool>& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(RsaKeyGenerator, StopFromAnotherThreadEndsA2048BitRunWithinOneCandidate) {
    // A run that finished before the stop came is run again, until one is caught; the wait is
    // for a few dozen candidates of a run that forms several hundred.
    const auto start = std::chrono::steady_clock::now();
    int attempts = 0;
    for (; withinWaitLimit(start); ++attempts) {
        std::atomic<bool> stop{false};
        Generator generator(&stop);
        PrivateKey priv;
        PublicKey pub;
        auto answer = std::async(std::launch::async,
                                 [&] { return generator.generate(priv, pub, 2048, attempts % 2 == 0 ? 0 : 2, Number(0)); });
        EXPECT_TRUE(waitUntil([&] { return generator.tries() >= 40 || isReady(answer); }))
            << "the run neither formed 40 candidates nor ended";
        stop = true;
        const std::uint32_t seen = generator.tries();
        if (answer.get()) {
            ASSERT_EQ(pub.modulus().bitLength(), 2048u);
            continue;
        }
        EXPECT_EQ(priv.keyStruct(), NRsaDef::keyNone);
        EXPECT_EQ(pub.keyStruct(), NRsaDef::keyNone);
        EXPECT_GE(seen, 40u);
        EXPECT_LE(generator.tries(), seen + 1) << "the stop is seen before the next candidate's test";
        return;
    }
    FAIL() << "all " << attempts << " runs ended before the stop";
}

TEST(RsaKeyGenerator, RequestsOfTooManySmallPrimesRunUntilStopped) {
    // 2048 primes of 8 bits, or 30: there are only 23 primes of 8 bits, so no key can be made.
    // The run goes on searching, without an exception, until the flag stops it: it has formed
    // thousands of candidates and is still running when the stop comes. (A count read while a
    // search ends may hold that search twice, so the wait is for twice the figure checked after
    // the stop.)
    constexpr std::uint32_t candidates = 4096;
    for (const Request& r : {Request{16384, 2048, 0}, Request{240, 30, 0}}) {
        SCOPED_TRACE(r.primeCount);
        std::atomic<bool> stop{false};
        Generator generator(&stop);
        PrivateKey priv;
        PublicKey pub;
        auto answer =
            std::async(std::launch::async, [&] { return generator.generate(priv, pub, r.bits, r.primeCount, Number(r.e)); });
        EXPECT_TRUE(waitUntil([&] { return generator.tries() > 2 * candidates || isReady(answer); }))
            << "the run formed only " << generator.tries() << " candidates";
        EXPECT_FALSE(isReady(answer)) << "the run ended by itself";
        stop = true;
        EXPECT_FALSE(answer.get());
        EXPECT_GT(generator.tries(), candidates);
        EXPECT_EQ(priv.keyStruct(), NRsaDef::keyNone);
    }
}

}  // namespace
}  // namespace quorvel::testing
