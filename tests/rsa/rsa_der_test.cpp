// The DER key formats: RSAPublicKey and RSAPrivateKey written and read, published keys
// (PKCS#1 v2.1 examples, Wycheproof), keys made by OpenSSL and our exports read by it, and
// malformed input of every kind.

#include <gtest/gtest.h>

#include <functional>

#include "codec/asn1.h"
#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

// Hexadecimal DER of an element with contents shorter than 128 octets.
std::string tlv(const std::string& identifier, const std::string& contents) {
    // Writes the short-form length as two hex digits, taken from half the hex text's size. For
    // example, contents "0100" give length 2 and the result identifier + "02" + "0100". Long-form
    // lengths are not produced, hence the check.
    static const char* const digits = "0123456789abcdef";
    const std::size_t length = contents.size() / 2;
    EXPECT_LT(length, 128u);
    return identifier + digits[length >> 4] + digits[length & 15] + contents;
}
std::string seq(const std::string& contents) { return tlv("30", contents); }

// An INTEGER with `length` content octets, all zero but the one at `at`.
NOctetString longInteger(std::size_t length, std::uint8_t value, std::size_t at = 0) {
    // The content octets are all zero except the one at `at`, so zeros before `at` are redundant
    // leading octets a reader has to skip. The tag 0x02 and encodeAsn1Length's length octets go in
    // front.
    NOctetString contents(length, 0);
    contents[at] = value;
    NOctetString out{0x02};
    NOctetString lengthOctets;
    encodeAsn1Length(static_cast<std::uint32_t>(length), false, lengthOctets);
    out.insert(out.end(), lengthOctets.begin(), lengthOctets.end());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

NOctetString sequenceOf(const NOctetString& contents) {
    // A SEQUENCE (tag 0x30) around elements already encoded, with a length computed from their
    // total size.
    NOctetString out{0x30};
    NOctetString lengthOctets;
    encodeAsn1Length(static_cast<std::uint32_t>(contents.size()), false, lengthOctets);
    out.insert(out.end(), lengthOctets.begin(), lengthOctets.end());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

NOctetString concat(std::initializer_list<NOctetString> parts) {
    NOctetString out;
    for (const NOctetString& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The RSAPrivateKey of the key q = 11, p = 13, e = 7, d = 43 (n = 143), field by field.
const std::string kVersion = "020100", kN = "0202008f", kE = "020107", kD = "02012b", kP = "02010d", kQ = "02010b",
                  kDp = "020107", kDq = "020103", kQinv = "020106";
// The numbers check out: 7 * 43 = 301 = 5 * 60 + 1 with lcm(12, 10) = 60. Exponent1 is 43 mod 12 =
// 7, exponent2 is 43 mod 10 = 3, and the coefficient 11^-1 mod 13 = 6 since 66 = 5 * 13 + 1.
const std::string kTinyCrtFields = kP + kQ + kDp + kDq + kQinv;
// kN is 0x008f: 143 has its top bit set, so a leading 00 keeps the INTEGER positive.
const std::string kTinyKey = seq(kVersion + kN + kE + kD + kTinyCrtFields);
// n = 2431 = 11 * 13 * 17, for the tiny key with the OtherPrimeInfo (17, 7, 5).
const std::string kN3 = "0202097f";

// ---- RSAPublicKey

TEST(RsaPublicDer, ExportWritesMinimalIntegersAndDefiniteLengths) {
    // An empty key writes n = 0 and e = 0 as one-octet INTEGERs. 0xC5 needs a 00 octet in front to
    // stay positive; 0x7F does not.
    EXPECT_EQ(hexText(PublicKey().exportKey()), "3006020100020100");
    PublicKey key;
    ASSERT_EQ(key.setKey(Number(0xC5), Number(3)), NCipherDef::statusOk);
    EXPECT_EQ(hexText(key.exportKey()), "30070202" "00c5" "020103");
    ASSERT_EQ(key.setKey(Number(0x7F), Number(3)), NCipherDef::statusOk);
    EXPECT_EQ(hexText(key.exportKey()), "3006" "02017f" "020103");
    // Bodies of 127, 128 and 256 octets: n of 122, 123 and 250 content octets beside e = 3.
    const std::pair<std::uint32_t, std::string> bodies[] = {{122, "307f027a01"}, {123, "308180027b01"},
                                                            {250, "3082010002" "81fa01"}};
    // n = 2^(8(c - 1)) has c content octets, the first being 01, and the body is c + 2 + 3 octets
    // while c < 128. So 122 gives 127 in short form, and 123 gives 128, which needs 81 80. At 250,
    // n itself needs 81 fa, making 1 + 2 + 250 + 3 = 256 and the 82 01 00 form.
    for (const auto& [contentOctets, head] : bodies) {
        Number n(1);
        n <<= static_cast<std::int32_t>(8 * (contentOctets - 1));
        ASSERT_EQ(key.setKey(n, Number(3)), NCipherDef::statusOk);
        const std::string text = hexText(key.exportKey());
        EXPECT_EQ(text.substr(0, head.size()), head) << contentOctets;
        EXPECT_EQ(text.substr(text.size() - 6), "020103") << contentOctets;
    }
}

TEST(RsaPublicDer, ImportIsLenientInFormAndStrictInContent) {
    struct Case {
        const char* name;
        std::string der;
        NCipherDef::status_type status;
        std::int32_t n;  // with status 0
        std::int32_t e;
    };
    // Form is read loosely: trailing octets, extra elements, long-form or indefinite lengths and
    // redundant leading zeros all pass. Content is strict: a SET or high-tag type, fewer than two
    // INTEGERs, a constructed or non-INTEGER element in their place, a zero n or e, or a length
    // past the input is refused, as is an indefinite SEQUENCE whose end falls inside an INTEGER.
    // The version-0 private key fails because its first INTEGER, 0, is read as the modulus.
    const Case cases[] = {
        {"plain", "3007020200c5020103", 0, 0xC5, 3},
        {"octets after the sequence", "3007020200c5020103ff", 0, 0xC5, 3},
        {"third integer ignored", "300a020200c5020103020107", 0, 0xC5, 3},
        {"long form length", "308107020200c5020103", 0, 0xC5, 3},
        {"long form with a zero octet", "30820007020200c5020103", 0, 0xC5, 3},
        {"redundant leading zero", "30080203" "0000c5" "020103", 0, 0xC5, 3},
        {"indefinite outer length", "3080020200c502010300" "00", 0, 0xC5, 3},
        {"indefinite integer", "3008028005" "0000" "020103", 0, 5, 3},
        {"negative modulus kept", "300602" "01fb" "020103", 0, -5, 3},
        {"indefinite outer ends inside the modulus", "308002030100" "00020103" "0000", 2, 0, 0},
        {"empty", "", 2, 0, 0},
        {"empty sequence", "3000", 2, 0, 0},
        {"one integer", "3003020105", 2, 0, 0},
        {"set instead of sequence", "3106020105020103", 2, 0, 0},
        {"constructed integer", "3006220105020103", 2, 0, 0},
        {"bit string", "3006030105020103", 2, 0, 0},
        {"high-tag-number sequence", "3f1006020105020103", 2, 0, 0},
        {"zero modulus", "3006020100020103", 2, 0, 0},
        {"zero exponent", "3006020105020100", 2, 0, 0},
        {"empty modulus contents", "30050200020103", 2, 0, 0},
        {"outer length one beyond the input", "3007020105020103", 2, 0, 0},
        {"outer length far beyond the input", "3084ffffffff020105020103", 2, 0, 0},
        {"length octets cut short", "308201", 2, 0, 0},
        {"second integer cut by the outer length", "3005020105020103", 2, 0, 0},
        {"private key of version 0", kTinyKey, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicKey key;
        // The key is preloaded with n = 0xBB, e = 0x11, so a refused import can be shown to leave
        // it as it was, down to its 8 key bits.
        ASSERT_EQ(key.setKey(Number(0xBB), Number(0x11)), NCipherDef::statusOk);
        const NOctetString before = key.exportKey();
        ASSERT_EQ(key.importKey(hexOctets(c.der)), c.status);
        if (c.status != NCipherDef::statusOk) {
            EXPECT_EQ(key.exportKey(), before);
            EXPECT_EQ(key.keyBits(), 8u);
            continue;
        }
        EXPECT_EQ(key.modulus(), Number(c.n));
        EXPECT_EQ(key.publicExponent(), Number(c.e));
        EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
    }
}

TEST(RsaPublicDer, NegativeModulusIsKeptButUnusable) {
    PublicKey key;
    // The modulus -5 counts as 3 bits, the size of 101 in binary. The key reports ready, yet the
    // public operation refuses it, and the export writes fb back unchanged.
    ASSERT_EQ(key.importKey(hexOctets("300602" "01fb" "020103")), NCipherDef::statusOk);
    EXPECT_TRUE(key.isReady());
    EXPECT_EQ(key.keyBits(), 3u);
    Number out(7);
    EXPECT_FALSE(key.publicOperation(Number(2), out));
    EXPECT_EQ(hexText(key.exportKey()), "3006" "0201fb" "020103");
}

TEST(RsaPublicDer, IntegersBeyondTheCapacityAreRefusedBeforeConversion) {
    const NOctetString e = hexOctets("020103");
    struct Case {
        NOctetString modulus;
        NCipherDef::status_type status;
    };
    // 4095 octets with 7F first stay below 2^32760 (4095 * 8 bits) and fit, while 4096 octets with
    // 01 first reach 2^32760 and are refused. 4097 octets whose first two are 00 fit again, so
    // redundant leading zeros do not count toward the limit.
    const Case cases[] = {
        {longInteger(4095, 0x7F), NCipherDef::statusOk},   // below 2^32760
        {longInteger(4096, 0x01), NCipherDef::statusBadEncoding},
        {longInteger(4097, 0x7F, 2), NCipherDef::statusOk},  // two redundant 00 octets
        {longInteger(1 << 20, 0x01), NCipherDef::statusBadEncoding},
    };
    for (const Case& c : cases) {
        PublicKey key;
        EXPECT_EQ(key.importKey(sequenceOf(concat({c.modulus, e}))), c.status) << c.modulus.size();
    }
}

// ---- RSAPrivateKey export

TEST(RsaPrivateDer, ExportWritesTheFormTheKeyIsHeldIn) {
    // An empty private key writes nine zero INTEGERs, the version and eight fields, 9 * 3 = 27 =
    // 0x1b octets in all.
    EXPECT_EQ(hexText(PrivateKey().exportKey()), "301b020100020100020100020100020100020100020100020100020100");
    PrivateKey key;
    // setKey takes n, d and e in that order; the plain form writes zeros for all five CRT fields.
    ASSERT_EQ(key.setKey(Number(143), Number(43), Number(7)), NCipherDef::statusOk);
    EXPECT_EQ(hexText(key.exportKey()), seq(kVersion + kN + kE + kD + "020100020100020100020100020100"));

    // CRT form: d is not held; the export writes d = e^-1 mod lcm(p - 1, q - 1) = 43.
    ASSERT_EQ(key.setCrtKey({{11, 3, 5}, {13, 7, 6}}, Number(7)), NCipherDef::statusOk);
    EXPECT_EQ(hexText(key.exportKey()), kTinyKey);  // the coefficient of triplet 0 is not written
    // privateExponent shows no d for a CRT key, although the export above writes 43; exporting
    // twice gives the same octets.
    EXPECT_TRUE(key.privateExponent().isZero());
    EXPECT_EQ(key.exportKey(), key.exportKey());
    // Without a positive e there is neither n nor d to write.
    ASSERT_EQ(key.setCrtKey({{11, 3, 0}, {13, 7, 6}}, Number(0)), NCipherDef::statusOk);
    EXPECT_EQ(hexText(key.exportKey()), seq(kVersion + "020100020100020100" + kTinyCrtFields));

    // Three primes: version 1 and one OtherPrimeInfo; d = 7^-1 mod lcm(10, 12, 16) = 103.
    ASSERT_EQ(key.setCrtKey({{11, 3, 0}, {13, 7, 6}, {17, 7, 5}}, Number(7)), NCipherDef::statusOk);
    // n = 2431 is 0x097f and d = 103 is 0x67, since 7 * 103 = 721 = 3 * 240 + 1 with lcm(10, 12,
    // 16) = 240. The OtherPrimeInfo has exponent 103 mod 16 = 7 and coefficient (11 * 13)^-1 mod
    // 17 = 5, as 143 mod 17 = 7 and 7 * 5 = 35 = 2 * 17 + 1.
    EXPECT_EQ(hexText(key.exportKey()),
              seq("020101" "0202097f" + kE + "020167" + kTinyCrtFields + seq(seq("020111" "020107" "020105"))));
    // Five primes 11, 13, 17, 19, 23: three OtherPrimeInfo entries in stored order (worked out by hand).
    ASSERT_EQ(key.setCrtKey({{11, 3, 0}, {13, 7, 6}, {17, 7, 5}, {19, 13, 18}, {23, 19, 14}}, Number(7)),
              NCipherDef::statusOk);
    // Version 1 and the three further primes follow the two-prime fields as a SEQUENCE of
    // OtherPrimeInfo entries, each holding prime, exponent and coefficient in that order.
    EXPECT_EQ(hexText(key.exportKey()),
              "304102010102031035cb020107020208d702010d02010b02010702010302010630213009020111020107020105300902011302"
              "010d020112300902011702011302010e");
}

// ---- RSAPrivateKey import

TEST(RsaPrivateDer, ImportDecidesTheFormFromTheFieldsRead) {
    struct Case {
        const char* name;
        std::string der;
        NCipherDef::status_type status;
        std::uint32_t keyStruct;  // with status 0
        std::size_t triplets;
        std::uint32_t keyBits;
    };
    const std::string info = seq("020111" "020107" "020105");
    // Every version value is read, an empty one included. A zero coefficient or a negative prime1
    // makes the plain form, without triplets; otherwise the form is CRT. A nonzero modulus must
    // then equal the primes' product: 0x8d = 141 is not 11 * 13 = 143, and 0x79 = 121 = 11 * 11 is
    // refused because the primes repeat.
    const Case cases[] = {
        {"two-prime key", kTinyKey, 0, NRsaDef::keyCrt, 2, 8},
        {"version 1", seq("020101" + kN + kE + kD + kTinyCrtFields), 0, NRsaDef::keyCrt, 2, 8},
        {"version 5", seq("020105" + kN + kE + kD + kTinyCrtFields), 0, NRsaDef::keyCrt, 2, 8},
        {"version ff", seq("0201ff" + kN + kE + kD + kTinyCrtFields), 0, NRsaDef::keyCrt, 2, 8},
        {"empty version", seq("0200" + kN + kE + kD + kTinyCrtFields), 0, NRsaDef::keyCrt, 2, 8},
        {"zero coefficient: plain", seq(kVersion + kN + kE + kD + kP + kQ + kDp + kDq + "020100"), 0,
         NRsaDef::keyModulusExponent, 0, 8},
        {"negative prime1: plain", seq(kVersion + kN + kE + kD + "02028001" + kQ + kDp + kDq + kQinv), 0,
         NRsaDef::keyModulusExponent, 0, 8},
        {"zero modulus kept in CRT form", seq(kVersion + "020100" + kE + kD + kTinyCrtFields), 0, NRsaDef::keyCrt, 2, 8},
        {"negative publicExponent kept in CRT form", seq(kVersion + kN + "0201f9" + kD + kTinyCrtFields), 0,
         NRsaDef::keyCrt, 2, 8},
        {"modulus not the product of the primes", seq(kVersion + "0202008d" + kE + kD + kTinyCrtFields), 2, 0, 0, 0},
        {"p = q", seq(kVersion + "02020079" + kE + kD + kQ + kQ + kDp + kDq + kQinv), 2, 0, 0, 0},
        {"p = q without n", seq(kVersion + "020100" + kE + kD + kQ + kQ + kDp + kDq + kQinv), 2, 0, 0, 0},
        {"even prime", seq(kVersion + "020200b0" + kE + kD + "020110" + kQ + kDp + kDq + kQinv), 2, 0, 0, 0},
        {"prime 1", seq(kVersion + "02010b" + kE + kD + "020101" + kQ + kDp + kDq + kQinv), 2, 0, 0, 0},
        {"tenth element an integer", seq(kVersion + kN + kE + kD + kTinyCrtFields + "020101"), 0, NRsaDef::keyCrt, 2, 8},
        {"empty otherPrimeInfos", seq("020101" + kN + kE + kD + kTinyCrtFields + "3000"), 0, NRsaDef::keyCrt, 2, 8},
        {"one OtherPrimeInfo", seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(info)), 0, NRsaDef::keyCrt, 3, 12},
        {"OtherPrimeInfo then an integer", seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(info + "020101" + info)),
         0, NRsaDef::keyCrt, 3, 12},
        {"OtherPrimeInfo reaching past its list", seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(info + "3009020111")),
         0, NRsaDef::keyCrt, 3, 12},
        // Primes that cannot give right results make no key.
        {"OtherPrimeInfo prime zero", seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(seq("020100" "020107" "020105"))),
         2, 0, 0, 0},
        {"OtherPrimeInfo prime zero without n",
         seq("020101" "020100" + kE + kD + kTinyCrtFields + seq(seq("020100" "020107" "020105"))), 2, 0, 0, 0},
        {"OtherPrimeInfo repeating q", seq("020101" "020100" + kE + kD + kTinyCrtFields + seq(seq("02010b" "020107" "020105"))),
         2, 0, 0, 0},
        {"OtherPrimeInfo with n of two primes", seq("020101" + kN + kE + kD + kTinyCrtFields + seq(info)), 2, 0, 0, 0},
        {"elements after otherPrimeInfos", seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(info) + "0201ff" + info), 0,
         NRsaDef::keyCrt, 3, 12},
        {"octets after the key", kTinyKey + "0000ff", 0, NRsaDef::keyCrt, 2, 8},
        {"long-form lengths", "3082001d" + kVersion + "028102008f" + kE + kD + kTinyCrtFields, 0, NRsaDef::keyCrt, 2, 8},
        {"indefinite outer length", "3080" + kTinyKey.substr(4) + "0000", 0, NRsaDef::keyCrt, 2, 8},
        {"zero coefficient and zero d", seq(kVersion + kN + kE + "020100" + kP + kQ + kDp + kDq + "020100"), 2, 0, 0, 0},
        {"empty", "", 2, 0, 0, 0},
        {"empty sequence", "3000", 2, 0, 0, 0},
        {"version only", "3003020100", 2, 0, 0, 0},
        {"set instead of sequence", "31" + kTinyKey.substr(2), 2, 0, 0, 0},
        {"version an OCTET STRING", seq("040100" + kN + kE + kD + kTinyCrtFields), 2, 0, 0, 0},
        {"constructed version", seq("220100" + kN + kE + kD + kTinyCrtFields), 2, 0, 0, 0},
        {"coefficient missing", seq(kVersion + kN + kE + kD + kP + kQ + kDp + kDq), 2, 0, 0, 0},
        {"publicExponent an OCTET STRING", seq(kVersion + kN + "040107" + kD + kTinyCrtFields), 2, 0, 0, 0},
        {"OtherPrimeInfo of two integers", seq("020101" + kN + kE + kD + kTinyCrtFields + seq(seq("020111" "020107"))),
         2, 0, 0, 0},
        {"OtherPrimeInfo starting with an OCTET STRING",
         seq("020101" + kN + kE + kD + kTinyCrtFields + seq(seq("040111" "020107" "020105"))), 2, 0, 0, 0},
        {"outer length beyond the input", "3030" + kTinyKey.substr(4), 2, 0, 0, 0},
    };
    // In the otherPrimeInfos list, an INTEGER after an entry, or an entry cut off by the list's
    // end, stops the reading with the triplets so far, and elements after the list are ignored. An
    // OtherPrimeInfo with only two INTEGERs, or with a non-INTEGER first, is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the long-form case, 0x1d = 29 is the tiny key's 28 body octets plus one for the 81
        // length octet of n.
        PrivateKey key;
        // A refused import must leave the plain key set here unchanged, both its export and its
        // form.
        ASSERT_EQ(key.setKey(Number(0xBB), Number(0x11), Number(0x11)), NCipherDef::statusOk);
        const NOctetString before = key.exportKey();
        ASSERT_EQ(key.importKey(hexOctets(c.der)), c.status);
        // The plain form needs a private exponent, so a zero coefficient together with a zero d is
        // refused.
        if (c.status != NCipherDef::statusOk) {
            EXPECT_EQ(key.exportKey(), before);
            EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
            continue;
        }
        EXPECT_EQ(key.keyStruct(), c.keyStruct);
        EXPECT_EQ(key.primes().size(), c.triplets);
        // keyBits follows the modulus: 143 takes 8 bits and 2431 takes 12, since 2048 <= 2431 <
        // 4096.
        EXPECT_EQ(key.keyBits(), c.keyBits);
    }
}

TEST(RsaPrivateDer, ImportedNumbersLandInTheirPlaces) {
    PrivateKey key;
    ASSERT_EQ(key.setKey(Number(0xBB), Number(0x11), Number(0x11)), NCipherDef::statusOk);
    ASSERT_EQ(key.importKey(hexOctets(seq("020101" + kN3 + kE + kD + kTinyCrtFields + seq(seq("020111" "020107" "020105"))))),
              NCipherDef::statusOk);
    EXPECT_EQ(key.modulus(), Number(2431));
    EXPECT_EQ(key.publicExponent(), Number(7));
    EXPECT_TRUE(key.privateExponent().isZero());  // a CRT key keeps no private exponent
    // prime2 (11) becomes triplet 0 with coefficient 0, and prime1 (13) becomes triplet 1 with the
    // file's coefficient 6. Each OtherPrimeInfo becomes a further triplet in order.
    expectSameTriplets(key.primes(), {{11, 3, 0}, {13, 7, 6}, {17, 7, 5}});

    // A zero coefficient makes this import plain, which replaces the CRT key and its triplets; e =
    // 0xf9 reads as -7.
    ASSERT_EQ(key.importKey(hexOctets(seq(kVersion + kN + "0201f9" + kD + kP + kQ + kDp + kDq + "020100"))),
              NCipherDef::statusOk);
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
    EXPECT_EQ(key.modulus(), Number(143));
    EXPECT_EQ(key.publicExponent(), Number(7).negate());  // e is not tested
    EXPECT_EQ(key.privateExponent(), Number(43));
    EXPECT_TRUE(key.primes().empty());
}

TEST(RsaPrivateDer, AnImportedCrtKeyWritesBackTheExponentOfItsFile) {
    // d = 7^-1 mod (p - 1)(q - 1) = 103 where the key computes 7^-1 mod lcm(p - 1, q - 1) = 43.
    const std::string file = seq(kVersion + kN + kE + "020167" + kTinyCrtFields);
    PrivateKey key;
    ASSERT_EQ(key.importKey(hexOctets(file)), NCipherDef::statusOk);
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyCrt);
    EXPECT_TRUE(key.privateExponent().isZero()) << "a CRT key shows no private exponent";
    // The export writes the 103 read from the file, not the computed 43, and a clone writes it
    // too.
    EXPECT_EQ(hexText(key.exportKey()), file);
    EXPECT_EQ(hexText(key.clone()->exportKey()), file);

    // Setting the key again, in either form or by another import, drops the exponent read.
    struct Case {
        const char* name;
        std::function<void(PrivateKey&)> set;
        std::string exported;
    };
    // Each case starts again from the imported file, so each shows on its own that the setter
    // drops the d read. The CRT import with d = 0 exports the computed 43 again.
    const Case cases[] = {
        {"setCrtKey with the same primes", [](PrivateKey& k) { ASSERT_EQ(k.setCrtKey({{11, 3, 5}, {13, 7, 6}}, Number(7)), NCipherDef::statusOk); },
         kTinyKey},
        {"setKey", [](PrivateKey& k) { ASSERT_EQ(k.setKey(Number(143), Number(43), Number(7)), NCipherDef::statusOk); },
         seq(kVersion + kN + kE + kD + "020100020100020100020100020100")},
        {"a CRT import with d 0", [](PrivateKey& k) { ASSERT_EQ(k.importKey(hexOctets(seq(kVersion + kN + kE + "020100" + kTinyCrtFields))), NCipherDef::statusOk); },
         kTinyKey},
        {"a plain import", [](PrivateKey& k) { ASSERT_EQ(k.importKey(hexOctets(seq(kVersion + kN + kE + kD + "020100020100020100020100020100"))), NCipherDef::statusOk); },
         seq(kVersion + kN + kE + kD + "020100020100020100020100020100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(key.importKey(hexOctets(file)), NCipherDef::statusOk);
        c.set(key);
        EXPECT_EQ(hexText(key.exportKey()), c.exported);
    }
    // A failed import keeps the key, and with it the exponent read.
    ASSERT_EQ(key.importKey(hexOctets(file)), NCipherDef::statusOk);
    ASSERT_EQ(key.importKey(hexOctets("3000")), NCipherDef::statusBadEncoding);
    EXPECT_EQ(hexText(key.exportKey()), file);
}

TEST(RsaPrivateDer, IntegersBeyondTheCapacityGiveBadLength) {
    const NOctetString tooLarge = longInteger(4096, 0x01);
    const NOctetString huge = longInteger(1 << 20, 0x01);
    const NOctetString largest = longInteger(4095, 0x7F);
    const NOctetString v = hexOctets(kVersion), n = hexOctets(kN), e = hexOctets(kE), d = hexOctets(kD);
    const NOctetString crtFields = hexOctets(kTinyCrtFields);
    struct Case {
        const char* name;
        NOctetString der;
        NCipherDef::status_type status;
    };
    // In each refused case the size refusal, 3, is what comes back, even where a missing
    // coefficient would also make the input invalid. The largest case gets a zero coefficient so
    // that it reads as a plain key, and its modulus is never compared with a product of primes.
    const Case cases[] = {
        {"largest modulus that fits", sequenceOf(concat({v, largest, e, d, hexOctets(kP + kQ + kDp + kDq + "020100")})), 0},
        {"modulus", sequenceOf(concat({v, tooLarge, e, d, crtFields})), 3},
        {"privateExponent of a megabyte", sequenceOf(concat({v, n, e, huge, crtFields})), 3},
        {"coefficient", sequenceOf(concat({v, n, e, d, hexOctets(kP + kQ + kDp + kDq), tooLarge})), 3},
        {"too large, then the coefficient missing", sequenceOf(concat({v, tooLarge, e, d, hexOctets(kP + kQ + kDp + kDq)})), 3},
        {"OtherPrimeInfo", sequenceOf(concat({hexOctets("020101"), n, e, d, crtFields,
                                             sequenceOf(sequenceOf(concat({tooLarge, hexOctets("020107020105")})))})),
         3},
    };
    for (const Case& c : cases) {
        PrivateKey key;
        EXPECT_EQ(key.importKey(c.der), c.status) << c.name;
    }
}

// A key file may list at most as many primes as the key generator makes; a longer list is
// refused before its numbers are made, so a short input cannot claim a large amount of memory.
TEST(RsaPrivateDer, PrimeCountIsBounded) {
    // Distinct odd numbers from 0x1001 on as further primes, with n = 0: only the count is at stake.
    auto keyWithPrimes = [](std::size_t count) {
        NOctetString infos;
        // For count primes the file holds count - 2 OtherPrimeInfo entries after the two tiny
        // primes. Each further prime 0x1001 + 2i, at most 0x1001 + 2 * 2047 = 8191, fits in two
        // content octets with a clear top bit, and its exponent and coefficient are 1.
        for (std::size_t i = 2; i < count; ++i) {
            const auto r = static_cast<std::uint16_t>(0x1001 + 2 * i);
            const NOctetString info = sequenceOf(concat({NOctetString{0x02, 0x02, static_cast<std::uint8_t>(r >> 8),
                                                                      static_cast<std::uint8_t>(r & 0xff)},
                                                         hexOctets("020101" "020101")}));
            infos.insert(infos.end(), info.begin(), info.end());
        }
        // Version 1 and n = 0, so the product of the primes is never compared with a modulus.
        return sequenceOf(concat({hexOctets("020101" "020100" + kE + kD + kTinyCrtFields), sequenceOf(infos)}));
    };
    PrivateKey key;
    // maxPrimeCount is 2048, as the triplet count shows. One more prime is refused, and the fresh
    // key stays keyNone.
    ASSERT_EQ(key.importKey(keyWithPrimes(PrivateKey::maxPrimeCount)), NCipherDef::statusOk);
    EXPECT_EQ(key.primes().size(), 2048u);
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyCrt);
    PrivateKey other;
    EXPECT_EQ(other.importKey(keyWithPrimes(PrivateKey::maxPrimeCount + 1)), NCipherDef::statusBadLength);
    EXPECT_EQ(other.keyStruct(), NRsaDef::keyNone);
}

// ---- Malformed input: every prefix, and random damage

class RsaDerDamage : public ::testing::Test {
protected:
    // One 2048-bit, three-prime key from OpenSSL serves every test of the suite in both DER forms,
    // held in function-local statics.
    static void SetUpTestSuite() {
        const Pkey key = generateKey(2048, 3);
        privateDer() = opensslDer(key.get(), true);
        publicDer() = opensslDer(key.get(), false);
    }
    static NOctetString& privateDer() {
        static NOctetString der;
        return der;
    }
    static NOctetString& publicDer() {
        static NOctetString der;
        return der;
    }
};

TEST_F(RsaDerDamage, EveryTruncationIsRefusedAndChangesNothing) {
    PrivateKey priv;
    PublicKey pub;
    ASSERT_EQ(priv.setKey(Number(0xBB), Number(0x11), Number(0x11)), NCipherDef::statusOk);
    ASSERT_EQ(pub.setKey(Number(0xBB), Number(0x11)), NCipherDef::statusOk);
    ASSERT_FALSE(privateDer().empty());
    const NOctetString privBefore = priv.exportKey();
    const NOctetString pubBefore = pub.exportKey();
    // Every proper prefix, from empty to one octet short, must be refused by both readers. The
    // preloaded keys must still export what they did, and the whole encodings are still read at
    // the end.
    for (std::size_t length = 0; length < privateDer().size(); ++length) {
        const NOctetString cut(privateDer().begin(), privateDer().begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_NE(priv.importKey(cut), NCipherDef::statusOk) << length;
        ASSERT_NE(pub.importKey(cut), NCipherDef::statusOk) << length;
    }
    for (std::size_t length = 0; length < publicDer().size(); ++length) {
        const NOctetString cut(publicDer().begin(), publicDer().begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_NE(priv.importKey(cut), NCipherDef::statusOk) << length;
        ASSERT_NE(pub.importKey(cut), NCipherDef::statusOk) << length;
    }
    EXPECT_EQ(priv.exportKey(), privBefore);
    EXPECT_EQ(pub.exportKey(), pubBefore);
    EXPECT_EQ(priv.importKey(privateDer()), NCipherDef::statusOk);
    EXPECT_EQ(pub.importKey(publicDer()), NCipherDef::statusOk);
}

TEST_F(RsaDerDamage, RandomDamageNeverCrashesOrThrows) {
    // A fixed seed repeats the same damage on every run.
    std::mt19937_64 rng(2024);
    for (const NOctetString* original : {&privateDer(), &publicDer()}) {
        for (int round = 0; round < 300; ++round) {
            NOctetString damaged = *original;
            // One to four octets are overwritten in each round.
            const int hits = 1 + static_cast<int>(rng() % 4);
            for (int h = 0; h < hits; ++h) {
                // Mostly the header octets, where the structure lives.
                const std::size_t at = rng() % 2 == 0 ? rng() % 16 : rng() % damaged.size();
                damaged[at] = static_cast<std::uint8_t>(rng());
            }
            // A key that is read in, whatever its numbers, exports and runs without throwing.
            PrivateKey priv;
            PublicKey pub;
            Number out;
            // A refused import must leave the fresh key in keyNone. An accepted one is exported
            // and used only to see that nothing throws or crashes, whatever the results.
            if (priv.importKey(damaged) == NCipherDef::statusOk) {
                (void)priv.exportKey();
                (void)priv.privateOperation(Number(2), out);
            } else {
                EXPECT_EQ(priv.keyStruct(), NRsaDef::keyNone);
            }
            if (pub.importKey(damaged) == NCipherDef::statusOk) {
                (void)pub.publicOperation(Number(2), out);
            } else {
                EXPECT_EQ(pub.keyStruct(), NRsaDef::keyNone);
            }
        }
    }
}

// ---- Published keys

// Imports (or, without DER, sets) a published private key, compares every number with the
// published ones, and has OpenSSL read and check the export; an imported key must export the
// published DER octet for octet, its private exponent included.
void checkPublishedPrivateKey(const Json& fields, const NOctetString& der, std::uint32_t keySize) {
    const std::vector<Triplet> triplets = jsonTriplets(fields);
    const Number n = jsonNumber(fields, "modulus");
    const Number e = jsonNumber(fields, "publicExponent");
    const Number d = jsonNumber(fields, "privateExponent");
    PrivateKey key;
    if (der.empty()) {
        ASSERT_EQ(key.setCrtKey(triplets, e), NCipherDef::statusOk);
    } else {
        ASSERT_EQ(key.importKey(der), NCipherDef::statusOk);
    }
    // Published keys are CRT keys, so both routes must end in the CRT form with the published
    // triplets.
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyCrt);
    EXPECT_EQ(key.modulus(), n);
    EXPECT_EQ(key.publicExponent(), e);
    EXPECT_EQ(key.keyBits(), keySize);
    expectSameTriplets(key.primes(), triplets);

    const NOctetString exported = key.exportKey();
    const Pkey openssl = opensslRead(exported, true);
    ASSERT_TRUE(openssl) << "OpenSSL cannot read the export";
    EXPECT_TRUE(opensslAccepts(openssl.get()));
    EXPECT_EQ(keyNumber(openssl.get(), OSSL_PKEY_PARAM_RSA_N), n);
    EXPECT_EQ(keyNumber(openssl.get(), OSSL_PKEY_PARAM_RSA_E), e);
    expectSameTriplets(opensslTriplets(openssl.get(), static_cast<unsigned>(triplets.size())), triplets);
    // Only an imported key carries the file's d. A key set through setCrtKey exports a d computed
    // from its primes, which may differ from the published one.
    if (!der.empty()) {  // opening and saving the file keeps it
        EXPECT_EQ(keyNumber(openssl.get(), OSSL_PKEY_PARAM_RSA_D), d);
        EXPECT_EQ(exported, der);
    }

    // Reading the export back and exporting again must give the same octets.
    PrivateKey again;
    ASSERT_EQ(again.importKey(exported), NCipherDef::statusOk);
    EXPECT_EQ(again.exportKey(), exported);
}

void checkPublishedPublicKey(const Json& fields, const NOctetString& der, std::uint32_t keySize) {
    PublicKey key;
    ASSERT_EQ(key.importKey(der), NCipherDef::statusOk);
    EXPECT_EQ(key.modulus(), jsonNumber(fields, "modulus"));
    EXPECT_EQ(key.publicExponent(), jsonNumber(fields, "publicExponent"));
    EXPECT_EQ(key.keyBits(), keySize);
    EXPECT_EQ(key.exportKey(), der);
    const Pkey openssl = opensslRead(der, false);
    ASSERT_TRUE(openssl);
    // The random input depends only on the key size, so a failure repeats.
    std::mt19937_64 rng(keySize);
    const Number x = randomBelow(rng, key.modulus());
    Number y;
    ASSERT_TRUE(key.publicOperation(x, y));
    // k = ceil(bits / 8) octets, so 1031 bits give 129, and both results are compared at the
    // modulus's full width.
    const std::uint32_t k = (keySize + 7) / 8;
    EXPECT_EQ(y.toOctets(k, true), opensslRaw(openssl.get(), x.toOctets(k, true), false));
}

TEST(RsaPublishedKeys, Pkcs1ExampleKeys) {
    const Json vectors = readJson("rsa/pkcs1_v21_keys.json");
    // There are 22 published keys. keySize comes from the modulus's bit length, and a key without
    // privateKeyDer is set from its fields.
    ASSERT_EQ(vectors.at("keys").size(), 22u);
    for (const Json& key : vectors.at("keys")) {
        SCOPED_TRACE(key.at("name").get<std::string>());
        const std::uint32_t keySize = jsonNumber(key, "modulus").bitLength();
        const NOctetString der = key.contains("privateKeyDer") ? hexOctets(key.at("privateKeyDer")) : NOctetString();
        checkPublishedPrivateKey(key, der, keySize);
        if (key.contains("publicKeyDer")) checkPublishedPublicKey(key, hexOctets(key.at("publicKeyDer")), keySize);
    }
}

// The RSAPrivateKey inside a PKCS#8 PrivateKeyInfo { version, algorithm, OCTET STRING }.
NOctetString unwrapPkcs8(const NOctetString& pkcs8) {
    NOctetString identifier, length, info, element;
    // The same position counter is reset for the inner walk, so the outer element's contents are
    // read from their start. The third element must be the OCTET STRING (tag 04) whose contents
    // are returned.
    std::uint32_t position = 0;
    EXPECT_TRUE(readAsn1Element(pkcs8, position, identifier, length, info));
    position = 0;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(readAsn1Element(info, position, identifier, length, element));
    EXPECT_EQ(identifier, NOctetString{0x04});
    return element;
}

TEST(RsaPublishedKeys, WycheproofKeys) {
    const char* const files[] = {
        "rsa_three_primes_oaep_2048_sha1_mgf1sha1_test.json", "rsa_three_primes_oaep_4096_sha256_mgf1sha256_test.json",
        "rsa_oaep_2048_sha256_mgf1sha256_test.json",          "rsa_pkcs1_1024_sig_gen_test.json",
        "rsa_pkcs1_4096_sig_gen_test.json",                   "rsa_signature_8192_sha256_test.json",
    };
    int privateKeys = 0;
    int publicKeys = 0;
    for (const char* file : files) {
        const Json vectors = readJson(std::string("wycheproof/") + file);
        for (const Json& group : vectors.at("testGroups")) {
            SCOPED_TRACE(file);
            // keySize may be given as a string or as a number.
            const auto keySize = group.at("keySize").is_string() ? std::stoul(group.at("keySize").get<std::string>())
                                                                  : group.at("keySize").get<std::uint32_t>();
            if (group.contains("privateKeyPkcs8")) {
                const NOctetString der = unwrapPkcs8(hexOctets(group.at("privateKeyPkcs8")));
                const Pkey reference = opensslRead(der, true);
                ASSERT_TRUE(reference);
                // Some groups list only n, e and d; the other numbers come from the DER itself.
                Json fields = group.at("privateKey");
                // The filled-in fields follow the triplet order: t[1] is prime1 with the
                // coefficient, and t[0] is prime2.
                if (!fields.contains("prime1")) {
                    const std::vector<Triplet> t = opensslTriplets(reference.get(), 2);
                    fields["prime1"] = hexText(numberOctets(t[1].prime));
                    fields["prime2"] = hexText(numberOctets(t[0].prime));
                    fields["exponent1"] = hexText(numberOctets(t[1].exponent));
                    fields["exponent2"] = hexText(numberOctets(t[0].exponent));
                    fields["coefficient"] = hexText(numberOctets(t[1].coefficient));
                }
                checkPublishedPrivateKey(fields, der, static_cast<std::uint32_t>(keySize));
                ++privateKeys;
            }
            for (const char* name : {"keyAsn", "publicKeyAsn"}) {
                if (!group.contains(name)) continue;
                // Public fields come from publicKey where present, else from privateKey.
                const Json& fields = group.contains("publicKey") ? group.at("publicKey") : group.at("privateKey");
                checkPublishedPublicKey(fields, hexOctets(group.at(name)), static_cast<std::uint32_t>(keySize));
                ++publicKeys;
            }
        }
    }
    // The counts check that every expected group was found and run.
    EXPECT_EQ(privateKeys, 11);
    EXPECT_EQ(publicKeys, 9);
}

// ---- Keys made by OpenSSL, and our exports read by it

struct BnCtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

// e^-1 mod lcm(r - 1) over the primes of the triplets, by OpenSSL's arithmetic.
Number inverseModuloLcm(const Number& e, const std::vector<Triplet>& triplets) {
    // lambda starts at 1 and becomes lcm(lambda, r - 1) = lambda * (r - 1) / gcd at each prime.
    // For 11, 13 and 17 it runs 10, then 120 / 2 = 60, then 960 / 4 = 240.
    const std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn lambda(BN_new());
    BN_one(lambda.get());
    for (const Triplet& t : triplets) {
        const Bn below = toBn(t.prime);
        BN_sub_word(below.get(), 1);
        const Bn g(BN_new());
        BN_gcd(g.get(), lambda.get(), below.get(), ctx.get());
        BN_mul(lambda.get(), lambda.get(), below.get(), ctx.get());
        BN_div(lambda.get(), nullptr, lambda.get(), g.get(), ctx.get());
    }
    // BN_mod_inverse returns null when e and lambda share a factor; the test then fails and a zero
    // Number is returned.
    const Bn inverse(BN_mod_inverse(nullptr, toBn(e).get(), lambda.get(), ctx.get()));
    EXPECT_TRUE(inverse) << "e has no inverse";
    return inverse ? fromBn(inverse.get()) : Number();
}

TEST(RsaDerOpensslFiles, OpeningAndSavingAKeyKeepsItsFile) {
    // Below 2048 bits and with more than two primes OpenSSL's generation takes
    // d = e^-1 mod (p - 1)(q - 1)..., which is often larger than e^-1 mod lcm(p - 1, q - 1); a
    // key where the two agree shows nothing and is drawn again.
    for (const auto& [bits, primes] : {std::pair{1031u, 2u}, std::pair{2048u, 3u}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(primes) + " primes");
        Pkey original;
        Number d;
        Number lcmD;
        std::vector<Triplet> triplets;
        // Up to 40 keys are drawn until one's d differs from the lcm exponent; otherwise the
        // export could not show which d was written.
        for (int attempt = 0; attempt < 40 && (!original || d == lcmD); ++attempt) {
            original = generateKey(bits, primes);
            ASSERT_TRUE(original);
            triplets = opensslTriplets(original.get(), primes);
            d = keyNumber(original.get(), OSSL_PKEY_PARAM_RSA_D);
            lcmD = inverseModuloLcm(keyNumber(original.get(), OSSL_PKEY_PARAM_RSA_E), triplets);
        }
        ASSERT_NE(d, lcmD) << "OpenSSL made no key whose d differs from e^-1 mod lcm";

        const NOctetString file = opensslDer(original.get(), true);
        PrivateKey key;
        ASSERT_EQ(key.importKey(file), NCipherDef::statusOk);
        ASSERT_EQ(key.keyStruct(), NRsaDef::keyCrt);
        EXPECT_TRUE(key.privateExponent().isZero());
        // The file's d is written back, so the export equals OpenSSL's file, and the clone writes
        // that d as well.
        EXPECT_EQ(key.exportKey(), file);
        EXPECT_EQ(key.clone()->exportKey(), file);

        // Set again from its own primes, the key has no d of its own: e^-1 mod lcm is written.
        ASSERT_EQ(key.setCrtKey(triplets, key.publicExponent()), NCipherDef::statusOk);
        const Pkey back = opensslRead(key.exportKey(), true);
        ASSERT_TRUE(back);
        EXPECT_TRUE(opensslAccepts(back.get()));
        // OpenSSL reads back the lcm exponent, not the original d.
        EXPECT_EQ(keyNumber(back.get(), OSSL_PKEY_PARAM_RSA_D), lcmD);
    }
}

// The parameters are (bits, primes).
class RsaDerOpenssl : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

TEST_P(RsaDerOpenssl, KeysTravelBothWays) {
    const auto [bits, primes] = GetParam();
    // A fresh key for each shape: the public DER must round-trip exactly, and so must the private
    // DER, along with its triplets.
    const Pkey original = generateKey(bits, primes);
    ASSERT_TRUE(original);
    const std::vector<Triplet> triplets = opensslTriplets(original.get(), primes);
    const Number n = keyNumber(original.get(), OSSL_PKEY_PARAM_RSA_N);
    const Number e = keyNumber(original.get(), OSSL_PKEY_PARAM_RSA_E);
    const Number d = keyNumber(original.get(), OSSL_PKEY_PARAM_RSA_D);

    const NOctetString publicDer = opensslDer(original.get(), false);
    PublicKey pub;
    ASSERT_EQ(pub.importKey(publicDer), NCipherDef::statusOk);
    EXPECT_EQ(pub.modulus(), n);
    EXPECT_EQ(pub.exportKey(), publicDer);

    // OpenSSL's file in, and the same file out.
    const NOctetString privateDer = opensslDer(original.get(), true);
    PrivateKey imported;
    ASSERT_EQ(imported.importKey(privateDer), NCipherDef::statusOk);
    EXPECT_EQ(imported.keyBits(), bits);
    expectSameTriplets(imported.primes(), triplets);
    EXPECT_EQ(imported.exportKey(), privateDer);
    EXPECT_TRUE(imported.privateExponent().isZero());  // the export does not change the key
    // The same primes set through setCrtKey: the key holds no d, and its export carries
    // e^-1 mod lcm(r - 1).
    PrivateKey set;
    ASSERT_EQ(set.setCrtKey(triplets, e), NCipherDef::statusOk);
    const Pkey back = opensslRead(set.exportKey(), true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(opensslAccepts(back.get()));
    expectSameTriplets(opensslTriplets(back.get(), primes), triplets);
    EXPECT_EQ(keyNumber(back.get(), OSSL_PKEY_PARAM_RSA_N), n);
    EXPECT_EQ(keyNumber(back.get(), OSSL_PKEY_PARAM_RSA_D), inverseModuloLcm(e, triplets));

    // A CRT key set without e has neither n nor d to write, and OpenSSL will not take it.
    ASSERT_EQ(set.setCrtKey(triplets, Number(0)), NCipherDef::statusOk);
    const Pkey withoutD = opensslRead(set.exportKey(), true);
    // Passes if OpenSSL fails to read the export, or reads it but rejects the key.
    EXPECT_FALSE(withoutD && opensslAccepts(withoutD.get()));

    // The plain form travels through our own reading.
    PrivateKey plain;
    // setKey takes n, d and e; the plain form keeps d as given and takes keyBits from n.
    ASSERT_EQ(plain.setKey(n, d, e), NCipherDef::statusOk);
    PrivateKey plainBack;
    ASSERT_EQ(plainBack.importKey(plain.exportKey()), NCipherDef::statusOk);
    EXPECT_EQ(plainBack.keyStruct(), NRsaDef::keyModulusExponent);
    EXPECT_EQ(plainBack.privateExponent(), d);
    EXPECT_EQ(plainBack.keyBits(), bits);
}

// The shapes cover two primes at 1031 and 2048 bits and more primes at 2048 and 4096; shapeName
// names each instance.
INSTANTIATE_TEST_SUITE_P(Shapes, RsaDerOpenssl,
                         ::testing::Values(std::make_pair(1031u, 2u), std::make_pair(2048u, 2u),
                                           std::make_pair(2048u, 3u), std::make_pair(4096u, 4u)),
                         shapeName);

}  // namespace
}  // namespace quorvel::testing
