// The DES / AES page's operations driven through its buttons, against an oracle built on
// OpenSSL: its DES and AES block functions in the three cascades, the chaining modes of
// NIST SP 800-38A with zero fill and explicit counter lists, and CMAC (SP 800-38B) cut to the
// width. The oracle itself is checked against OpenSSL's own modes and CMAC where OpenSSL has
// them. Also the MAC result boxes and the operations' edge cases.
#include "main_form_support.h"

#include "cipher/cipher_test_support.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

using namespace mainform_test;
using quorvel::NOctetString;
using quorvel::testing::opensslCrypt;
using quorvel::testing::opensslEcb;

namespace {

// The values are the chaining list's item indices: ChoosePage passes them straight to
// SharedChains->SetItemIndex, so CMAC is item 5 and CFB item 2.
enum { ecb, cbc, cfb, ofb, ctr, cmac };

// Indexed by algorithm 0 to 3; each ECB cipher serves only as the raw block function, and chaining
// and cascades are built on top of it.
const char* const ecbNames[] = {"DES-ECB", "AES-128-ECB", "AES-192-ECB", "AES-256-ECB"};
// Octets of one key per algorithm; keysOfCascade gives the key count per cascade item, so a full
// key holds their product, e.g. AES 192 in item 3 needs 72 octets.
constexpr std::size_t keyOctets[] = {8, 16, 24, 32};
constexpr int keysOfCascade[] = {1, 2, 2, 3, 3};

// OpenSSL's ciphers by name, fetched once and freed at exit.
const EVP_CIPHER* Fetch(const char* name) {
    // Fails the running test if OpenSSL's providers are not loaded, since every fetch below would
    // then return null.
    EXPECT_TRUE(quorvel::testing::opensslProvidersLoaded());
    struct Cache {
        std::map<std::string, EVP_CIPHER*> ciphers;
        ~Cache() {
            for (auto& [n, c] : ciphers) EVP_CIPHER_free(c);
        }
    };
    // A function-local static, so the cached ciphers are freed once, at program exit, after every
    // test has run.
    static Cache cache;
    // operator[] inserts a null entry for a new name, so a failed fetch stays null and is tried
    // again on the next call.
    auto& c = cache.ciphers[name];
    if (c == nullptr) c = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The result has a's length; b must be at least as long.
NOctetString Xor(NOctetString a, const NOctetString& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
    return a;
}

// Requires from + n to be no more than s.size(); n of zero gives an empty string.
NOctetString Slice(const NOctetString& s, std::size_t from, std::size_t n) {
    return NOctetString(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + n));
}

void Append(NOctetString& to, const NOctetString& more) { to.insert(to.end(), more.begin(), more.end()); }

// Rounds the length up to a whole number of units, e.g. 20 octets in 16-octet units become 32 with
// twelve zeros; an empty string and unit 1 leave the data as it is.
NOctetString ZeroFill(NOctetString data, std::size_t unit) {
    data.resize((data.size() + unit - 1) / unit * unit, 0);
    return data;
}

// The block function of an algorithm in a cascade: K1 alone, or E-D-E / E-E-E over
// (K1, K2, K1) or (K1, K2, K3).
class Oracle {
public:
    // The key is cut into consecutive k-octet parts, one per key of the cascade, so it must be at
    // least keysOfCascade times k octets long.
    Oracle(int algorithm, int cascadeItem, const NOctetString& key)
        : cipher_(Fetch(ecbNames[algorithm])), block_(algorithm == 0 ? 8 : 16), cascade_(cascadeItem) {
        const std::size_t k = keyOctets[algorithm];
        for (int i = 0; i < keysOfCascade[cascadeItem]; ++i) keys_.push_back(Slice(key, i * k, k));
    }
    std::size_t Block() const { return block_; }

    // Items 1 and 3 run encrypt, decrypt, encrypt and items 2 and 4 encrypt three times; with two
    // keys the third step reuses K1.
    NOctetString Cipher(const NOctetString& in, bool encrypt) const {
        if (cascade_ == 0) return opensslEcb(cipher_, keys_[0], in, encrypt);
        const NOctetString& k3 = keys_.size() == 3 ? keys_[2] : keys_[0];
        const bool eee = cascade_ == 2 || cascade_ == 4;
        struct Step {
            const NOctetString* key;
            bool encrypt;
        };
        const Step forward[3] = {{&keys_[0], true}, {&keys_[1], eee}, {&k3, true}};
        NOctetString x = in;
        for (int i = 0; i < 3; ++i) {
            // Decryption walks the steps backwards with each inverted, so E-D-E over (K1, K2, K3)
            // decrypts as D with K3, E with K2, D with K1.
            const Step s = encrypt ? forward[i] : Step{forward[2 - i].key, !forward[2 - i].encrypt};
            x = opensslEcb(cipher_, *s.key, x, s.encrypt);
        }
        return x;
    }

    // Encryption or decryption in a chaining mode with zero fill (nothing removed at
    // decryption); CFB with a segment width in bits; CTR with the IV as the counter list.
    NOctetString Run(int chaining, int cfbBits, const NOctetString& iv, const NOctetString& input, bool encrypt) const {
        const std::size_t b = block_;
        NOctetString out;
        // CFB fills only to whole segments in octets: 1- and 8-bit segments need no fill, a 64-bit
        // segment fills 20 octets to 24.
        if (chaining == cfb) return Cfb(cfbBits, iv, ZeroFill(input, (cfbBits + 7) / 8), encrypt);
        const NOctetString data = ZeroFill(input, b);
        // Only CBC and OFB read and advance the chain; ECB ignores the IV and CTR reads it as a
        // list.
        NOctetString chain = iv;
        for (std::size_t at = 0; at < data.size(); at += b) {
            const NOctetString x = Slice(data, at, b);
            switch (chaining) {
                case ecb: Append(out, Cipher(x, encrypt)); break;
                case cbc:
                    if (encrypt) {
                        // The cipher block just written becomes the chain for the next block.
                        chain = Cipher(Xor(x, chain), true);
                        Append(out, chain);
                    } else {
                        // Decryption XORs with the previous cipher block, which is the input block
                        // x, not the output.
                        Append(out, Xor(Cipher(x, false), chain));
                        chain = x;
                    }
                    break;
                case ofb:
                    // The key stream is the chain encrypted again each block, whatever the
                    // direction, so OFB encryption and decryption are the same operation.
                    chain = Cipher(chain, true);
                    Append(out, Xor(x, chain));
                    break;
                // Each block uses the IV octets at its own offset as its counter, with no
                // increment here, so the IV must be at least as long as the filled data; Counters
                // builds such lists.
                case ctr: Append(out, Xor(x, Cipher(Slice(iv, at, b), true))); break;
            }
        }
        return out;
    }

    NOctetString Cmac(const NOctetString& message, int widthBits) const {
        const std::size_t b = block_;
        // Doubling in the field of the block size: a one-bit left shift across all octets, and if
        // the top bit fell out the last octet is XORed with 0x87 for 128-bit blocks or 0x1B for
        // 64-bit ones.
        const auto dbl = [b](const NOctetString& x) {
            NOctetString y(b);
            for (std::size_t i = 0; i < b; ++i) y[i] = static_cast<std::uint8_t>(x[i] << 1 | (i + 1 < b ? x[i + 1] >> 7 : 0));
            if (x[0] & 0x80) y[b - 1] ^= b == 16 ? 0x87 : 0x1B;
            return y;
        };
        // K1 is the double of the encrypted zero block, K2 the double of K1, both through the full
        // cascade.
        const NOctetString k1 = dbl(Cipher(NOctetString(b, 0), true));
        const NOctetString k2 = dbl(k1);
        // The empty message counts as one incomplete block; 37 octets in 16-octet blocks give n =
        // 3 with a last part of 5 octets.
        const std::size_t n = message.empty() ? 1 : (message.size() + b - 1) / b;
        const bool complete = !message.empty() && message.size() % b == 0;
        NOctetString last = Slice(message, (n - 1) * b, message.size() - (n - 1) * b);
        // An incomplete last part gets 0x80 and zeros up to a block and is masked with K2; a
        // complete one is masked with K1.
        if (!complete) {
            last.push_back(0x80);
            last.resize(b, 0);
        }
        last = Xor(last, complete ? k1 : k2);
        NOctetString c(b, 0);
        // CBC-MAC over all blocks but the last, starting from a zero chain.
        for (std::size_t i = 0; i + 1 < n; ++i) c = Cipher(Xor(c, Slice(message, i * b, b)), true);
        c = Cipher(Xor(c, last), true);
        c.resize((static_cast<std::size_t>(widthBits) + 7) / 8);
        // Width 60 keeps 8 octets, and the mask 0xFF << 4, cut to an octet, is 0xF0, so the last
        // four bits are cleared; width 1 keeps one octet masked with 0x80.
        if (widthBits % 8 != 0) c.back() &= static_cast<std::uint8_t>(0xFF << (8 - widthBits % 8));
        return c;
    }

private:
    NOctetString Cfb(int s, const NOctetString& iv, const NOctetString& data, bool encrypt) const {
        const std::size_t regBits = block_ * 8;
        std::vector<bool> reg(regBits);
        // The shift register holds the IV's bits, most significant bit of the first octet first.
        for (std::size_t i = 0; i < regBits; ++i) reg[i] = iv[i / 8] >> (7 - i % 8) & 1;
        NOctetString out(data.size(), 0);
        // Each step takes s bits; since the data was filled to whole segment octets, its bit count
        // divides evenly for every power-of-two width used.
        for (std::size_t at = 0; at < data.size() * 8; at += static_cast<std::size_t>(s)) {
            NOctetString in(block_, 0);
            for (std::size_t i = 0; i < regBits; ++i) in[i / 8] |= static_cast<std::uint8_t>(reg[i] << (7 - i % 8));
            // The register is always encrypted forward, in both directions.
            const NOctetString o = Cipher(in, true);
            std::vector<bool> fed;
            for (int j = 0; j < s; ++j) {
                const std::size_t bit = at + static_cast<std::size_t>(j);
                const bool x = data[bit / 8] >> (7 - bit % 8) & 1;
                // Each data bit is XORed with the output bit at the same position of the segment,
                // counted from the first octet's top bit.
                const bool y = x ^ (o[static_cast<std::size_t>(j) / 8] >> (7 - j % 8) & 1);
                if (y) out[bit / 8] |= static_cast<std::uint8_t>(1 << (7 - bit % 8));
                // The register takes the cipher text bits: the output when encrypting, the input
                // when decrypting.
                fed.push_back(encrypt ? y : x);
            }
            // Shifts the register left by s bits and appends the fed bits, so its length stays at
            // the block's bit count.
            reg.erase(reg.begin(), reg.begin() + s);
            reg.insert(reg.end(), fed.begin(), fed.end());
        }
        return out;
    }

    // Taken from Fetch's cache, which frees it; the Oracle never frees it.
    const EVP_CIPHER* cipher_;
    std::size_t block_;
    int cascade_;
    std::vector<NOctetString> keys_;
};

NOctetString Random(std::mt19937_64& rng, std::size_t n) { return quorvel::testing::randomOctets(rng, n); }

// Makes count consecutive counter blocks, each the previous one plus one as a big-endian number,
// as OpenSSL's CTR mode counts.
NOctetString Counters(const NOctetString& first, std::size_t count) {
    NOctetString list;
    NOctetString c = first;
    for (std::size_t i = 0; i < count; ++i) {
        Append(list, c);
        // The carry runs from the last octet towards the first and stops at the first octet that
        // does not wrap to zero; an all-0xFF counter wraps to all zeros.
        for (std::size_t j = c.size(); j-- > 0;) {
            if (++c[j] != 0) break;
        }
    }
    return list;
}

// Puts the page in a state and the fields' texts, as the user would.
void ChoosePage(TMainForm& form, int algorithm, int cascade, int chaining, const NOctetString& key) {
    // The three radio choices are set by index, and the key is entered as hexadecimal text through
    // UserReplace.
    form.SharedAlgs->SetItemIndex(algorithm);
    form.SharedCascades->SetItemIndex(cascade);
    form.SharedChains->SetItemIndex(chaining);
    UserReplace(form.SharedKey, QHex(key));
}

// Smallest exponent whose power of two reaches bits, used as the item of SharedCfbWidth: 1 gives
// 0, 8 gives 3, 128 gives 7.
int CfbItem(int bits) {
    int item = 0;
    while ((1 << item) < bits) ++item;
    return item;
}

}  // namespace

// The oracle agrees with OpenSSL's own modes and CMAC wherever OpenSSL has them.
TEST(SharedOracle, AgreesWithOpenssl) {
    // A fixed seed, so every run checks the same data, keys and IVs.
    std::mt19937_64 rng(1);
    const NOctetString data = Random(rng, 64);
    for (int a = 1; a <= 3; ++a) {
        const NOctetString key = Random(rng, keyOctets[a]);
        const NOctetString iv = Random(rng, 16);
        const Oracle oracle(a, 0, key);
        const std::string bits = std::to_string(keyOctets[a] * 8);
        const auto evp = [&](const std::string& mode, const NOctetString& v) {
            return opensslCrypt(Fetch(("AES-" + bits + "-" + mode).c_str()), key, v, data, true);
        };
        EXPECT_EQ(oracle.Run(cbc, 0, iv, data, true), evp("CBC", iv));
        EXPECT_EQ(oracle.Run(ofb, 0, iv, data, true), evp("OFB", iv));
        // OpenSSL's plain CFB mode has a full 128-bit segment, CFB8 one octet and CFB1 one bit.
        EXPECT_EQ(oracle.Run(cfb, 128, iv, data, true), evp("CFB", iv));
        EXPECT_EQ(oracle.Run(cfb, 8, iv, data, true), evp("CFB8", iv));
        EXPECT_EQ(oracle.Run(cfb, 1, iv, data, true), evp("CFB1", iv));
        // OpenSSL increments the IV itself, so the oracle gets an explicit list of four counters
        // for the 64 octets.
        EXPECT_EQ(oracle.Run(ctr, 0, Counters(iv, 4), data, true), evp("CTR", iv));
        EXPECT_EQ(oracle.Run(cfb, 8, iv, oracle.Run(cfb, 8, iv, data, true), false), data);
        EXPECT_EQ(oracle.Cmac(data, 128), quorvel::testing::opensslCmac(("AES-" + bits + "-CBC").c_str(), key, data));
        EXPECT_EQ(oracle.Cmac({}, 128), quorvel::testing::opensslCmac(("AES-" + bits + "-CBC").c_str(), key, {}));
    }
    const NOctetString key3 = Random(rng, 24);
    const NOctetString iv8 = Random(rng, 8);
    // Cascade item 3 with three keys matches OpenSSL's three-key E-D-E, and item 1 with two keys,
    // where K3 is K1, its two-key form.
    EXPECT_EQ(Oracle(0, 3, key3).Run(cbc, 0, iv8, data, true), opensslCrypt(Fetch("DES-EDE3-CBC"), key3, iv8, data, true));
    EXPECT_EQ(Oracle(0, 1, Slice(key3, 0, 16)).Run(cbc, 0, iv8, data, true),
              opensslCrypt(Fetch("DES-EDE-CBC"), Slice(key3, 0, 16), iv8, data, true));
    EXPECT_EQ(Oracle(0, 0, Slice(key3, 0, 8)).Run(cfb, 8, iv8, data, true),
              opensslCrypt(Fetch("DES-CFB8"), Slice(key3, 0, 8), iv8, data, true));
    // 20 octets are two full DES blocks and a partial one, so the padded path and K2 are checked
    // with a 64-bit tag.
    EXPECT_EQ(Oracle(0, 3, key3).Cmac(Slice(data, 0, 20), 64), quorvel::testing::opensslCmac("DES-EDE3-CBC", key3, Slice(data, 0, 20)));
}

// Every algorithm, cascade and chaining mode with whole and partial last blocks, every CFB
// width: the cipher text the page writes, and the decryption back (zero fill kept).
TEST_F(MainFormTest, EncryptionAndDecryptionOfEveryMode) {
    std::mt19937_64 rng(2);
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
        const std::size_t block = algorithm == 0 ? 8 : 16;
        for (int cascade = 0; cascade < 5; ++cascade) {
            const NOctetString key = Random(rng, keyOctets[algorithm] * static_cast<std::size_t>(keysOfCascade[cascade]));
            const Oracle oracle(algorithm, cascade, key);
            std::vector<std::pair<int, int>> modes = {{ecb, 0}, {cbc, 0}, {ofb, 0}, {ctr, 0}};
            for (int bits = 1; bits <= static_cast<int>(block * 8); bits *= 2) {
                // Single-key runs try every power-of-two width up to the block; cascaded ones only
                // 1, 8 and the full block.
                if (cascade == 0 || bits == 1 || bits == 8 || bits == static_cast<int>(block * 8)) modes.push_back({cfb, bits});
            }
            for (auto [chaining, bits] : modes) {
                // 20 octets leave a partial last block for both block sizes (filled to 24 or 32),
                // and 2 * block is whole.
                for (std::size_t length : {std::size_t{20}, 2 * block}) {
                    SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " cascade " << cascade << " mode "
                                                    << chaining << " cfb " << bits << " length " << length);
                    ChoosePage(*form, algorithm, cascade, chaining, key);
                    if (chaining == cfb) UserPick(form->SharedCfbWidth, CfbItem(bits));
                    // Three blocks of counters cover the longest filled input: 24 octets for DES,
                    // 32 for AES.
                    const NOctetString iv = Random(rng, chaining == ctr ? 3 * block : block);
                    if (chaining != ecb) UserReplace(form->SharedIv, QHex(iv));
                    const NOctetString plain = Random(rng, length);
                    UserReplace(form->SharedPlain, QHex(plain));

                    ASSERT_TRUE(form->ButtonSharedEncrypt->Enabled());
                    form->ButtonSharedEncrypt->Click();
                    const NOctetString cipher = oracle.Run(chaining, bits, iv, plain, true);
                    EXPECT_EQ(form->SharedCipher->Text(), QHex(cipher));
                    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedCipher]);

                    // The plain text is erased so the decrypted text checked below can only come
                    // from the page's decryption.
                    form->ButtonSharedErasePlain->Click();
                    ASSERT_TRUE(form->ButtonSharedDecrypt->Enabled());
                    form->ButtonSharedDecrypt->Click();
                    // Decryption keeps the zero fill, e.g. 20 octets in DES CBC come back as 24,
                    // the last four zero.
                    const NOctetString filled = ZeroFill(plain, chaining == cfb ? (bits + 7) / 8 : block);
                    EXPECT_EQ(form->SharedPlain->Text(), QHex(filled)) << "zero fill stays";
                    EXPECT_EQ(oracle.Run(chaining, bits, iv, cipher, false), filled);
                    EXPECT_FALSE(form->Updating);
                }
            }
        }
    }
}

// Odd digit counts are completed with a 0 digit at the end; upper case when chosen.
TEST_F(MainFormTest, EncryptionReadsOddDigitsAndWritesTheChosenCase) {
    const NOctetString key(16, 0x42);
    const NOctetString iv(16, 0x24);
    ChoosePage(*form, 1, 0, cbc, key);
    UserReplace(form->SharedIv, QHex(iv));
    // The odd digit count reads as the two octets 0xab 0xc0.
    UserReplace(form->SharedPlain, QStringLiteral("abc"));
    // Item 1 of HexAlpha selects upper case output.
    UserPick(form->HexAlpha, 1);
    form->ButtonSharedEncrypt->Click();
    EXPECT_EQ(form->SharedCipher->Text(), QHex(Oracle(1, 0, key).Run(cbc, 0, iv, {0xab, 0xc0}, true)).toUpper());

    // CFB decryption of an odd count: the last digit is completed the same way.
    form->SharedChains->SetItemIndex(cfb);
    UserPick(form->SharedCfbWidth, CfbItem(8));
    // Read as 0x12 0x30 and decrypted one octet segment at a time.
    UserReplace(form->SharedCipher, QStringLiteral("123"));
    ASSERT_TRUE(form->ButtonSharedDecrypt->Enabled());
    form->ButtonSharedDecrypt->Click();
    EXPECT_EQ(form->SharedPlain->Text(), QHex(Oracle(1, 0, key).Run(cfb, 8, iv, {0x12, 0x30}, false)).toUpper());
}

// CTR: the counter list is cut to whole blocks and the input to the list.
TEST_F(MainFormTest, CounterListsTrimInputAndCounters) {
    std::mt19937_64 rng(3);
    const NOctetString key = Random(rng, 16);
    const Oracle aes(1, 0, key);
    ChoosePage(*form, 1, 0, ctr, key);
    struct Case {
        std::size_t ivOctets, plainOctets, used, written;
    };
    // With one 16-octet counter, 20 octets use only 16; a 20-octet list is cut to 16; 10 octets
    // fill to one block; three counters take 33 octets filled to 48.
    for (const Case& c : {Case{16, 20, 16, 16}, Case{20, 20, 16, 16}, Case{16, 10, 10, 16}, Case{48, 33, 33, 48}}) {
        SCOPED_TRACE(testing::Message() << c.ivOctets << " counter octets, " << c.plainOctets << " octets");
        const NOctetString iv = Random(rng, c.ivOctets);
        const NOctetString plain = Random(rng, c.plainOctets);
        UserReplace(form->SharedIv, QHex(iv));
        UserReplace(form->SharedPlain, QHex(plain));
        form->ButtonSharedEncrypt->Click();
        // The expected text uses the counter list cut to whole blocks and the plain text cut to
        // the octets that are used.
        const NOctetString expected = aes.Run(ctr, 0, Slice(iv, 0, c.ivOctets / 16 * 16), Slice(plain, 0, c.used), true);
        EXPECT_EQ(expected.size(), c.written);
        EXPECT_EQ(form->SharedCipher->Text(), QHex(expected));
    }

    // DES: 8-octet counter blocks in both directions.
    const NOctetString desKey = Random(rng, 8);
    ChoosePage(*form, 0, 0, ctr, desKey);
    // Three 8-octet DES counters for 24 octets of cipher text.
    const NOctetString counters = Random(rng, 24);
    const NOctetString cipher = Random(rng, 24);
    UserReplace(form->SharedIv, QHex(counters));
    UserReplace(form->SharedCipher, QHex(cipher));
    ASSERT_TRUE(form->ButtonSharedDecrypt->Enabled());
    form->ButtonSharedDecrypt->Click();
    EXPECT_EQ(form->SharedPlain->Text(), QHex(Oracle(0, 0, desKey).Run(ctr, 0, counters, cipher, false)));
}

// A failed operation writes nothing, refreshes nothing and restores the cursor: in ECB the IV
// is unused but must still be hexadecimal.
TEST_F(MainFormTest, FailedOperationLeavesTheOutput) {
    ChoosePage(*form, 1, 0, cbc, NOctetString(16, 1));
    // The bad IV is entered while CBC is chosen; switching to ECB afterwards leaves it in the
    // field.
    UserReplace(form->SharedIv, QStringLiteral("zz"));
    form->SharedChains->SetItemIndex(ecb);
    UserReplace(form->SharedPlain, QStringLiteral("00"));
    UserReplace(form->SharedCipher, QStringLiteral("5555"));
    ASSERT_TRUE(form->ButtonSharedEncrypt->Enabled());
    form->ButtonSharedEncrypt->Click();
    // The earlier cipher text survives the failed encryption.
    EXPECT_EQ(form->SharedCipher->Text(), "5555");
    EXPECT_EQ(form->SharedCipher->Cursor(), kit::Cursor::Default);
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
    // The failure shows no message box.
    EXPECT_TRUE(script().messages.empty());
}

// CMAC tags of every algorithm, cascade and several widths, for the empty message and others;
// verification shows the result box.
TEST_F(MainFormTest, CmacGenerationAndVerification) {
    std::mt19937_64 rng(4);
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
        const int blockBits = algorithm == 0 ? 64 : 128;
        for (int cascade = 0; cascade < 5; ++cascade) {
            const NOctetString key = Random(rng, keyOctets[algorithm] * static_cast<std::size_t>(keysOfCascade[cascade]));
            const Oracle oracle(algorithm, cascade, key);
            ChoosePage(*form, algorithm, cascade, cmac, key);
            // Widths below, at and above an octet, inside the last octet and the full block; for
            // DES 64 appears twice.
            for (int width : {1, 7, 8, 60, 64, blockBits}) {
                // The empty message, a whole AES block (two DES blocks) and a partial last block.
                for (std::size_t length : {std::size_t{0}, std::size_t{16}, std::size_t{37}}) {
                    SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " cascade " << cascade << " width "
                                                    << width << " length " << length);
                    form->SharedSignWidth->SetText(QString::number(width));
                    const NOctetString message = Random(rng, length);
                    UserReplace(form->SharedPlain, QHex(message));
                    ASSERT_TRUE(form->ButtonSharedSign->Enabled());
                    form->ButtonSharedSign->Click();
                    const NOctetString tag = oracle.Cmac(message, width);
                    EXPECT_EQ(form->SharedCipher->Text(), QHex(tag));

                    // Cleared so that only the two verifications below add messages.
                    script().messages.clear();
                    ASSERT_TRUE(form->ButtonSharedVerify->Enabled());
                    form->ButtonSharedVerify->Click();
                    NOctetString wrong = tag;
                    // Flips a bit inside the kept width: the lowest bit of the last octet when the
                    // width fills it, else its top bit, which is always kept.
                    wrong.back() ^= static_cast<std::uint8_t>(width % 8 == 0 ? 1 : 0x80);
                    UserReplace(form->SharedCipher, QHex(wrong));
                    form->ButtonSharedVerify->Click();
                    ASSERT_EQ(script().messages.size(), 2u);
                    // The first box reports a valid MAC for the generated tag, the second an
                    // invalid one for the altered tag.
                    EXPECT_EQ(script().messages[0].text, "○ 正常なMACです");
                    EXPECT_EQ(script().messages[0].caption, "MAC検証結果");
                    EXPECT_EQ(script().messages[1].text, "× 異常なMACです");
                    EXPECT_EQ(script().messages[1].caption, "MAC検証結果");
                    EXPECT_TRUE(form->ButtonSharedVerify->Enabled());
                    EXPECT_EQ(form->SharedPlain->Cursor(), kit::Cursor::Default);
                }
            }
        }
    }
}

// Width 60 gives 8 octets whose last four bits are clear; a tag with them set is refused.
TEST_F(MainFormTest, TruncatedTagHasItsExtraBitsClear) {
    const NOctetString key(16, 7);
    ChoosePage(*form, 1, 0, cmac, key);
    form->SharedSignWidth->SetText(QStringLiteral("60"));
    UserReplace(form->SharedPlain, QStringLiteral("00"));
    form->ButtonSharedSign->Click();
    const QString tag = form->SharedCipher->Text();
    // 60 bits round up to 8 octets, 16 hexadecimal digits.
    ASSERT_EQ(tag.size(), 16);
    EXPECT_EQ(tag.back(), QLatin1Char('0'));
    // Setting the four cleared bits must be refused although the first 60 bits still match.
    UserReplace(form->SharedCipher, tag.left(15) + QLatin1Char('f'));
    form->ButtonSharedVerify->Click();
    // Seven octets, one fewer than the width needs.
    UserReplace(form->SharedCipher, tag.left(14));
    form->ButtonSharedVerify->Click();
    ASSERT_EQ(script().messages.size(), 2u);
    EXPECT_EQ(script().messages[0].text, "× 異常なMACです");
    EXPECT_EQ(script().messages[1].text, "× 異常なMACです") << "a shorter MAC";
}
