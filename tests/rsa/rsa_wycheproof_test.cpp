// Wycheproof vectors for RSA (tests/vectors/wycheproof, see its README): OAEP and PKCS#1 v1.5
// decryption, PSS and PKCS#1 v1.5 verification, and PKCS#1 v1.5 signing, every file through
// one loop. A valid case must succeed with the expected result and an invalid one must fail,
// except for the cases listed in `leadingZeroCases`, which this system's documented behaviour
// accepts; those must be accepted.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

using param_type = NRsaDef::rsa_param_type;

enum class Operation { decryptOaep, decryptPkcs1, verifyPss, verifyPkcs1, signPkcs1 };

struct VectorFile {
    std::string name;  // less "_test.json"
    Operation operation;
};

void PrintTo(const VectorFile& file, std::ostream* out) { *out << file.name; }

std::vector<VectorFile> vectorFiles() {
    std::vector<VectorFile> files;
    for (const char* name :
         {"2048_sha1_mgf1sha1", "2048_sha224_mgf1sha1", "2048_sha224_mgf1sha224", "2048_sha256_mgf1sha1",
          "2048_sha256_mgf1sha256", "2048_sha384_mgf1sha1", "2048_sha384_mgf1sha384", "2048_sha512_mgf1sha1",
          "2048_sha512_mgf1sha512", "3072_sha256_mgf1sha1", "3072_sha256_mgf1sha256", "3072_sha512_mgf1sha1",
          "3072_sha512_mgf1sha512", "4096_sha256_mgf1sha1", "4096_sha256_mgf1sha256", "4096_sha512_mgf1sha1",
          "4096_sha512_mgf1sha512", "misc"}) {
        files.push_back({std::string("rsa_oaep_") + name, Operation::decryptOaep});
    }
    for (const char* name : {"2048_sha1_mgf1sha1", "3072_sha224_mgf1sha224", "4096_sha256_mgf1sha256"}) {
        files.push_back({std::string("rsa_three_primes_oaep_") + name, Operation::decryptOaep});
    }
    for (const char* bits : {"2048", "3072", "4096"}) {
        files.push_back({std::string("rsa_pkcs1_") + bits, Operation::decryptPkcs1});
    }
    for (const char* name : {"2048_sha1_mgf1_20", "2048_sha256_mgf1_0", "2048_sha256_mgf1_32", "2048_sha256_mgf1sha1_20",
                             "2048_sha384_mgf1_48", "3072_sha256_mgf1_32", "4096_sha256_mgf1_32", "4096_sha384_mgf1_48",
                             "4096_sha512_mgf1_32", "4096_sha512_mgf1_64", "misc"}) {
        files.push_back({std::string("rsa_pss_") + name, Operation::verifyPss});
    }
    for (const char* name : {"2048_sha224", "2048_sha256", "2048_sha384", "2048_sha512", "3072_sha256", "3072_sha384",
                             "3072_sha512", "4096_sha256", "4096_sha384", "4096_sha512", "8192_sha256", "8192_sha384",
                             "8192_sha512"}) {
        files.push_back({std::string("rsa_signature_") + name, Operation::verifyPkcs1});
    }
    for (const char* bits : {"1024", "1536", "2048", "3072", "4096"}) {
        files.push_back({std::string("rsa_pkcs1_") + bits + "_sig_gen", Operation::signPkcs1});
    }
    return files;
}

// Cases where this system's documented behaviour differs from the file's expectation, by file:
// leading 00 octets do not change the number a ciphertext stands for, so one written in more
// than k octets with zeros in front is read as that number, below n. (A signature longer than
// k octets is refused.) Each listed case must give the documented answer: accepted.
const std::map<std::string, std::set<int>>& leadingZeroCases() {
    static const std::map<std::string, std::set<int>> cases = {
        {"rsa_oaep_2048_sha1_mgf1sha1", {30}},
        {"rsa_oaep_2048_sha224_mgf1sha1", {29}},
        {"rsa_oaep_2048_sha224_mgf1sha224", {29}},
        {"rsa_oaep_2048_sha256_mgf1sha1", {29}},
        {"rsa_oaep_2048_sha256_mgf1sha256", {30}},
        {"rsa_oaep_2048_sha384_mgf1sha1", {29}},
        {"rsa_oaep_2048_sha384_mgf1sha384", {29}},
        {"rsa_oaep_2048_sha512_mgf1sha1", {29}},
        {"rsa_oaep_2048_sha512_mgf1sha512", {30}},
        {"rsa_oaep_3072_sha256_mgf1sha1", {30}},
        {"rsa_oaep_3072_sha256_mgf1sha256", {30}},
        {"rsa_oaep_3072_sha512_mgf1sha1", {29}},
        {"rsa_oaep_3072_sha512_mgf1sha512", {29}},
        {"rsa_oaep_4096_sha256_mgf1sha1", {30}},
        {"rsa_oaep_4096_sha256_mgf1sha256", {30}},
        {"rsa_oaep_4096_sha512_mgf1sha1", {29}},
        {"rsa_oaep_4096_sha512_mgf1sha512", {30}},
        {"rsa_three_primes_oaep_2048_sha1_mgf1sha1", {30}},
        {"rsa_three_primes_oaep_3072_sha224_mgf1sha224", {30}},
        {"rsa_three_primes_oaep_4096_sha256_mgf1sha256", {29}},
        {"rsa_pkcs1_2048", {33}},
        {"rsa_pkcs1_3072", {33}},
        {"rsa_pkcs1_4096", {33}},
    };
    return cases;
}

std::set<int> differingIds(const std::string& file) {
    const auto found = leadingZeroCases().find(file);
    return found != leadingZeroCases().end() ? found->second : std::set<int>{};
}

digest_algorithm_type hashId(const std::string& name) {
    static const std::map<std::string, digest_algorithm_type> ids = {
        {"SHA-1", hashSha1},     {"SHA-224", hashSha224}, {"SHA-256", hashSha256},
        {"SHA-384", hashSha384}, {"SHA-512", hashSha512}};
    const auto found = ids.find(name);
    EXPECT_NE(found, ids.end()) << "hash " << name;
    return found != ids.end() ? found->second : hashSha256;
}

// The operation's status and, for decryption and signing, its output.
struct Outcome {
    NCipherDef::status_type status;
    NOctetString output;
};

Outcome runCase(Operation operation, const Json& group, const Json& test, PublicKey& pub, PrivateKey& priv) {
    Outcome outcome{NCipherDef::statusOk, {}};
    switch (operation) {
        case Operation::decryptOaep: {
            const param_type param(hashId(group.at("sha")), hashId(group.at("mgfSha")), hexOctets(test.at("label")));
            EXPECT_EQ(priv.beginDecrypt(0, NRsaDef::formatPkcs1V21, param, {}), NCipherDef::statusOk);
            outcome.status = priv.decrypt(hexOctets(test.at("ct")), outcome.output);
            break;
        }
        case Operation::decryptPkcs1:
            EXPECT_EQ(priv.beginDecrypt(0, NRsaDef::formatPkcs1V15, {}, {}), NCipherDef::statusOk);
            outcome.status = priv.decrypt(hexOctets(test.at("ct")), outcome.output);
            break;
        case Operation::verifyPss: {
            const param_type param(hashId(group.at("sha")), hashId(group.at("mgfSha")), group.at("sLen").get<std::uint32_t>());
            EXPECT_EQ(pub.beginVerify(0, NRsaDef::formatPkcs1V21, param, {}), NCipherDef::statusOk);
            outcome.status = pub.verify(hexOctets(test.at("sig")), hexOctets(test.at("msg")));
            break;
        }
        case Operation::verifyPkcs1:
            EXPECT_EQ(pub.beginVerify(0, NRsaDef::formatPkcs1V15, param_type(hashId(group.at("sha"))), {}),
                      NCipherDef::statusOk);
            outcome.status = pub.verify(hexOctets(test.at("sig")), hexOctets(test.at("msg")));
            break;
        case Operation::signPkcs1:
            EXPECT_EQ(priv.beginSign(0, NRsaDef::formatPkcs1V15, param_type(hashId(group.at("sha"))), {}),
                      NCipherDef::statusOk);
            outcome.status = priv.sign(hexOctets(test.at("msg")), outcome.output);
            break;
    }
    return outcome;
}

// The group's key: the public key for verification; for the private operations the CRT form
// when the group lists the primes, else (n, d).
void setGroupKey(const Json& group, PublicKey& pub, PrivateKey& priv) {
    if (group.contains("publicKey")) {
        const Json& key = group.at("publicKey");
        ASSERT_EQ(pub.setKey(hexNumber(key.at("modulus")), hexNumber(key.at("publicExponent"))), NCipherDef::statusOk);
        return;
    }
    const Json& key = group.at("privateKey");
    const Number e = hexNumber(key.at("publicExponent"));
    if (key.contains("prime1")) {
        ASSERT_EQ(priv.setCrtKey(jsonTriplets(key), e), NCipherDef::statusOk);
    } else {
        ASSERT_EQ(priv.setKey(hexNumber(key.at("modulus")), hexNumber(key.at("privateExponent")), e), NCipherDef::statusOk);
    }
}

class RsaWycheproof : public ::testing::TestWithParam<VectorFile> {};

TEST_P(RsaWycheproof, EveryCaseAgrees) {
    const VectorFile& file = GetParam();
    const Json vectors = readJson("wycheproof/" + file.name + "_test.json");
    const std::set<int> listed = differingIds(file.name);
    std::set<int> differing;
    int cases = 0;
    for (const Json& group : vectors.at("testGroups")) {
        PublicKey pub;
        PrivateKey priv;
        setGroupKey(group, pub, priv);
        for (const Json& test : group.at("tests")) {
            const int id = test.at("tcId");
            const std::string result = test.at("result");
            SCOPED_TRACE(file.name + " tcId " + std::to_string(id) + ": " + test.at("comment").get<std::string>());
            const Outcome outcome = runCase(file.operation, group, test, pub, priv);
            ++cases;
            const bool succeeded = outcome.status == NCipherDef::statusOk;
            if (listed.count(id) != 0) {  // each an invalid case that the system accepts
                differing.insert(id);
                EXPECT_EQ(result, "invalid");
                EXPECT_EQ(outcome.status, NCipherDef::statusOk);
                const NOctetString input = hexOctets(test.at(test.contains("ct") ? "ct" : "sig"));
                EXPECT_TRUE(!input.empty() && input[0] == 0x00) << "not zeros in front";
                continue;
            }
            if (result == "invalid") {
                EXPECT_NE(outcome.status, NCipherDef::statusOk);
                continue;
            }
            // valid, and acceptable: signing is deterministic, so an acceptable signature is
            // also the one expected; acceptable decryptions and verifications may go either way.
            const bool mustSucceed = result == "valid" || file.operation == Operation::signPkcs1;
            if (mustSucceed) {
                EXPECT_EQ(outcome.status, NCipherDef::statusOk);
            }
            if (!succeeded) continue;
            if (file.operation == Operation::signPkcs1) {
                EXPECT_EQ(hexText(outcome.output), test.at("sig").get<std::string>());
            } else if (file.operation == Operation::decryptOaep || file.operation == Operation::decryptPkcs1) {
                EXPECT_EQ(hexText(outcome.output), test.at("msg").get<std::string>());
            }
        }
    }
    EXPECT_EQ(cases, vectors.at("numberOfTests").get<int>());
    EXPECT_EQ(differing, listed) << "a listed id is not in the file";
}

INSTANTIATE_TEST_SUITE_P(Files, RsaWycheproof, ::testing::ValuesIn(vectorFiles()),
                         [](const ::testing::TestParamInfo<VectorFile>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel::testing
