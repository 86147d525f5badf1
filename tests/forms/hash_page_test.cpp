// The Hash / HMAC page driven through its controls: every digest and every HMAC against
// OpenSSL (or, where OpenSSL has none, the published digests and RFC 2104 built on them),
// odd digit counts, letter case, and the enabling of the key field and the buttons.
#include "main_form_support.h"

#include "cipher/cipher_test_support.h"
#include "digest/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include <memory>
#include <random>

using namespace mainform_test;
using quorvel::NOctetString;

namespace {

const char* const hashNames[] = {"MD2",        "MD5",    "RIPEMD-128", "RIPEMD-160", "RIPEMD-256", "RIPEMD-320",
                                 "SHA1",       "SHA224", "SHA256",     "SHA384",     "SHA512"};

// OpenSSL's digest for an id, or null where it has none (RIPEMD-128/256/320; MD2 and
// RIPEMD-160 need the legacy provider).
struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// The digests are released at exit before the providers are unloaded, so that the leak
// checker sees nothing of them.
const EVP_MD* OpensslDigest(int id) {
    EXPECT_TRUE(quorvel::testing::opensslProvidersLoaded());
    static std::unique_ptr<EVP_MD, MdFree> fetched[11];
    static bool tried[11] = {};
    if (!tried[id]) {
        tried[id] = true;
        fetched[id].reset(EVP_MD_fetch(nullptr, hashNames[id], nullptr));
    }
    return fetched[id].get();
}

NOctetString OpensslHmac(const EVP_MD* md, const NOctetString& key, const NOctetString& message) {
    NOctetString out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    static const unsigned char none = 0;  // OpenSSL refuses a null key, even an empty one
    const unsigned char* result = HMAC(md, key.empty() ? &none : key.data(), static_cast<int>(key.size()),
                                       message.data(), message.size(), out.data(), &length);
    EXPECT_NE(result, nullptr);
    out.resize(length);
    return out;
}

NOctetString OpensslDigestOf(const EVP_MD* md, const NOctetString& message) {
    NOctetString out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out.data(), &length, md, nullptr), 1);
    out.resize(length);
    return out;
}

// RFC 2104 over the class library's digest, for the hashes OpenSSL lacks.
NOctetString LibraryDigest(int id, const NOctetString& message) {
    auto digest = quorvel::createDigest(id);
    NOctetString out;
    EXPECT_TRUE(digest->begin() && digest->digest(message, out));
    return out;
}

NOctetString Rfc2104(int id, NOctetString key, const NOctetString& message) {
    const std::size_t block = quorvel::createDigest(id)->blockBits() / 8;
    if (key.size() > block) key = LibraryDigest(id, key);
    key.resize(block, 0);
    NOctetString inner(key), outer(key);
    for (auto& o : inner) o ^= 0x36;
    for (auto& o : outer) o ^= 0x5c;
    inner.insert(inner.end(), message.begin(), message.end());
    const NOctetString innerDigest = LibraryDigest(id, inner);
    outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
    return LibraryDigest(id, outer);
}

// Published digests of "abc" for the hashes that OpenSSL does not offer.
const std::map<int, std::string> abcDigests = {
    {0, "da853b0d3f88d99b30283a69e6ded6bb"},
    {2, "c14a12199c66e4ba84636b0f69144c77"},
    {4, "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {5, "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
};

NOctetString RandomOctets(std::mt19937& rng, std::size_t n) {
    NOctetString out(n);
    for (auto& o : out) o = static_cast<std::uint8_t>(rng());
    return out;
}

void PressHash(TMainForm& form) {
    ASSERT_TRUE(form.ButtonHashHash->Enabled());
    form.ButtonHashHash->Click();
}

}  // namespace

TEST_F(MainFormTest, EveryDigestAndHmacAgainstAnOracle) {
    std::mt19937 rng(7);
    const NOctetString messages[] = {{}, {0x61, 0x62, 0x63}, RandomOctets(rng, 200)};
    const NOctetString keys[] = {{}, RandomOctets(rng, 20), RandomOctets(rng, 200)};
    for (int id = 0; id <= 10; ++id) {
        SCOPED_TRACE(hashNames[id]);
        form->HashAlgs->SetItemIndex(id);
        const EVP_MD* md = OpensslDigest(id);
        if (md == nullptr) {
            ASSERT_TRUE(abcDigests.count(id));
            UserReplace(form->HashText, QStringLiteral("616263"));
            form->HashUtilizers->SetItemIndex(0);
            PressHash(*form);
            EXPECT_EQ(form->HashDigest->Text().toStdString(), abcDigests.at(id)) << "published digest of abc";
        }
        for (const NOctetString& message : messages) {
            UserReplace(form->HashText, QHex(message));
            form->HashUtilizers->SetItemIndex(0);
            PressHash(*form);
            const NOctetString expected = md != nullptr ? OpensslDigestOf(md, message) : LibraryDigest(id, message);
            EXPECT_EQ(form->HashDigest->Text().toStdString(), Hex(expected)) << "message " << Hex(message);
            EXPECT_TRUE(form->FieldValid[TMainForm::fiHashDigest]);
            EXPECT_TRUE(form->ButtonHashEraseDigest->Enabled());

            form->HashUtilizers->SetItemIndex(1);
            for (const NOctetString& key : keys) {
                UserReplace(form->HashKey, QHex(key));
                PressHash(*form);
                const NOctetString mac = md != nullptr ? OpensslHmac(md, key, message) : Rfc2104(id, key, message);
                EXPECT_EQ(form->HashDigest->Text().toStdString(), Hex(mac)) << "key " << Hex(key);
            }
        }
    }
}

// Message and key with an odd digit count get the 0 digit at the end; the result is written
// in the chosen letter case and replaces the whole digest field.
TEST_F(MainFormTest, HashReadsOddDigitsAndWritesInTheChosenCase) {
    const EVP_MD* sha1 = OpensslDigest(6);
    UserReplace(form->HashText, QStringLiteral("616"));
    PressHash(*form);
    EXPECT_EQ(form->HashDigest->Text().toStdString(), Hex(OpensslDigestOf(sha1, {0x61, 0x60})));

    form->HashUtilizers->SetItemIndex(1);
    UserReplace(form->HashKey, QStringLiteral("abc"));
    PressHash(*form);
    const std::string mac = Hex(OpensslHmac(sha1, {0xab, 0xc0}, {0x61, 0x60}));
    EXPECT_EQ(form->HashDigest->Text().toStdString(), mac);

    UserPick(form->HexAlpha, 1);
    EXPECT_EQ(form->HashDigest->Text(), QString::fromStdString(mac).toUpper()) << "re-cased";
    UserReplace(form->HashText, QStringLiteral("00"));
    PressHash(*form);
    EXPECT_EQ(form->HashDigest->Text(),
              QString::fromStdString(Hex(OpensslHmac(sha1, {0xab, 0xc0}, {0x00}))).toUpper());
}

TEST_F(MainFormTest, EmptyMessageAtStartGivesTheSha1OfNothing) {
    PressHash(*form);
    EXPECT_EQ(form->HashDigest->Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(form->HashDigest->Cursor(), kit::Cursor::Default);
    EXPECT_FALSE(form->Updating);
}

// The key field follows the HMAC choice and keeps its text; the hash button needs a valid
// message and, with HMAC, a valid key.
TEST_F(MainFormTest, HashPageEnabling) {
    form->HashUtilizers->SetItemIndex(1);
    EXPECT_TRUE(form->HashKey->Enabled());
    EXPECT_EQ(form->HashKey->Color(), requiredColor);
    EXPECT_TRUE(form->ButtonHashHash->Enabled()) << "an empty key is valid";

    UserReplace(form->HashKey, QStringLiteral("0q"));
    EXPECT_FALSE(form->FieldValid[TMainForm::fiHashKey]);
    EXPECT_FALSE(form->ButtonHashHash->Enabled());

    form->HashUtilizers->SetItemIndex(0);
    EXPECT_FALSE(form->HashKey->Enabled());
    EXPECT_EQ(form->HashKey->Color(), kit::clBtnFace);
    EXPECT_EQ(form->HashKey->Text(), "0q");
    EXPECT_TRUE(form->ButtonHashHash->Enabled());

    UserReplace(form->HashText, QStringLiteral("0z"));
    EXPECT_FALSE(form->ButtonHashHash->Enabled());
    form->ButtonHashEraseText->Click();
    EXPECT_TRUE(form->ButtonHashHash->Enabled());

    // A failed hash (invalid message reached from code) writes nothing.
    UserReplace(form->HashDigest, QStringLiteral("1234"));
    UserReplace(form->HashText, QStringLiteral("0z"));
    form->ButtonHashHashClick(form->ButtonHashHash);
    EXPECT_EQ(form->HashDigest->Text(), "1234");
    EXPECT_EQ(form->HashDigest->Cursor(), kit::Cursor::Default);
    form->ButtonHashEraseDigest->Click();
    EXPECT_EQ(form->HashDigest->Text(), "");
    EXPECT_FALSE(form->ButtonHashEraseDigest->Enabled());
}
