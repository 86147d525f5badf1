// The begin-and-process protocol of the cipher interface, on a test double that records which
// slots are called and answers what the test tells it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace quorvel {
namespace {

// The defaulted equality compares both fields, which the checks on mode() rely on; a default
// Mode{} has both at zero, the mode a new object reports.
struct Mode {
    std::int32_t cascade = 0;
    std::int32_t chaining = 0;
    bool operator==(const Mode&) const = default;
};

using Cipher = NCipher<NOctetString, std::uint32_t, NOctetString, Mode, std::int32_t, std::uint32_t>;
using status_type = NCipherDef::status_type;

// The key structure is the length of the imported key; a key of zero octets removes the key.
class CipherDouble final : public Cipher {
public:
    // The supported bits are set before anything else, so the layer's family checks see them from
    // the first call onward.
    explicit CipherDouble(operation_type supported) { setSupportedOperations(supported); }
    CipherDouble(const CipherDouble&) = default;
    // The copy takes answer, calls and storedModeAtBegin along with the layer's state, so a clone
    // keeps whatever operation was begun on the source.
    std::unique_ptr<Cipher> clone() const override { return std::make_unique<CipherDouble>(*this); }

    // Every slot that goes through called returns this, so a test sets it to make the next begin
    // or step succeed or fail; doImportKey ignores it and always succeeds.
    status_type answer = statusOk;   // what the next slot answers
    // A call the layer refuses before reaching a slot adds nothing here, which is how the tests
    // tell a refusal by the layer from a refusal by the slot.
    std::vector<std::string> calls;  // the slots called, in order
    Mode storedModeAtBegin;          // what the layer had stored when the last begin slot ran

    NOctetString doOid() const override { return {0x06, 0x00}; }
    NOctetString doParameters() const override { return {0x05, 0x00}; }
    operation_type doCapabilitiesFor(Mode) const override { return supportedOperations(); }
    std::uint32_t doBlockBits() const override { return 64; }
    // The export is keyStruct() octets of 0x4B, the same octet the tests import, so an 8-octet
    // import exports as 8 such octets and no key exports as an empty string.
    NOctetString doExportKey() const override { return NOctetString(keyStruct(), 0x4B); }
    // Eight bits per imported octet: a 16-octet key gives 128.
    std::uint32_t doKeyBits() const override { return 8 * keyStruct(); }
    // A key is set exactly when the last import had at least one octet; importing an empty string
    // clears it.
    bool doIsKeySet() const override { return keyStruct() != 0; }

protected:
    // Only the length of the encoded key is kept, as the key structure; the octets themselves are
    // discarded.
    status_type doImportKey(const NOctetString& encoded) override {
        setKeyStruct(static_cast<std::uint32_t>(encoded.size()));
        return statusOk;
    }
    status_type doBeginEncrypt(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return began("beginEncrypt"); }
    status_type doEncrypt(const NOctetString& in, NOctetString& out) override { return step("encrypt", in, out); }
    status_type doBeginDecrypt(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return began("beginDecrypt"); }
    status_type doDecrypt(const NOctetString& in, NOctetString& out) override { return step("decrypt", in, out); }
    status_type doBeginSign(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return began("beginSign"); }
    status_type doSign(const NOctetString& in, NOctetString& out) override { return step("sign", in, out); }
    status_type doBeginVerify(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return began("beginVerify"); }
    // Verify takes no output, so it records the call and answers without touching the IV.
    status_type doVerify(const NOctetString&, const NOctetString&) override { return called("verify"); }

    // Slots with no public entry: never reached through the layer.
    status_type doEncryptUpdate(const NOctetString&, NOctetString&) override { return called("encryptUpdate"); }
    status_type doEncryptFinal(NOctetString&) override { return called("encryptFinal"); }
    status_type doDecryptUpdate(const NOctetString&, NOctetString&) override { return called("decryptUpdate"); }
    status_type doDecryptFinal(NOctetString&) override { return called("decryptFinal"); }
    status_type doSignUpdate(const NOctetString&) override { return called("signUpdate"); }
    status_type doSignFinal(NOctetString&) override { return called("signFinal"); }
    status_type doBeginReservedA(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return called("a"); }
    status_type doReservedA() override { return called("reservedA"); }
    status_type doBeginEncryptB(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return called("b"); }
    status_type doEncryptB(const NOctetString&, NOctetString&) override { return called("encryptB"); }
    status_type doBeginDecryptB(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return called("b"); }
    status_type doDecryptB(const NOctetString&, NOctetString&) override { return called("decryptB"); }
    status_type doVerifyUpdate(const NOctetString&) override { return called("verifyUpdate"); }
    status_type doVerifyFinal(const NOctetString&) override { return called("verifyFinal"); }
    status_type doBeginReservedB(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return called("b"); }
    status_type doReservedB() override { return called("reservedB"); }
    status_type doBeginEncryptC(Mode, std::int32_t, std::uint32_t, const NOctetString&) override { return called("c"); }
    status_type doEncryptC(const NOctetString&, NOctetString&) override { return called("encryptC"); }

private:
    // The slot is recorded before the answer is returned, so a slot that fails still counts as
    // called.
    status_type called(const char* slot) {
        calls.emplace_back(slot);
        return answer;
    }
    // The mode is read before recording, so it shows what the layer had stored at the moment the
    // slot ran, not what the begin passes.
    status_type began(const char* slot) {
        storedModeAtBegin = mode();
        return called(slot);
    }
    // A successful step writes its input reversed and advances the IV, as a chaining mode does.
    status_type step(const char* slot, const NOctetString& in, NOctetString& out) {
        // A failing step leaves both out and the IV as they were; for input {1, 2} a successful
        // step writes {2, 1} and makes that the IV.
        if (answer == statusOk) {
            out.assign(in.rbegin(), in.rend());
            setIv(out);
        }
        return called(slot);
    }
};

// What a block cipher supports: every entry of the four families.
constexpr NCipherDef::operation_type allFamilies =
    NCipherDef::opEncrypt | NCipherDef::opEncryptStream | NCipherDef::opDecrypt | NCipherDef::opDecryptStream |
    NCipherDef::opSign | NCipherDef::opSignStream | NCipherDef::opEncryptB | NCipherDef::opDecryptB |
    NCipherDef::opVerify | NCipherDef::opVerifyStream | NCipherDef::opEncryptC;

// The four families as the public layer offers them.
struct Family {
    const char* name;
    NCipherDef::operation_type oneShotBit;
    NCipherDef::operation_type streamBit;
    // A pointer to the public begin member, called through CipherProtocol::begin with the
    // arguments the test supplies.
    status_type (Cipher::*begin)(Mode, std::int32_t, std::uint32_t, const NOctetString&);
    // Each step runs the one-shot entry on the shared data {1, 2, 3}; verify passes that data as
    // both message and tag.
    std::function<status_type(Cipher&)> step;
};

// The vector is built once, on the first call, and the same one is returned each time, which the
// tests rely on when they compare Family addresses to pick out the family under test.
const std::vector<Family>& families() {
    // Static so the capture-free lambdas below can use it.
    static const NOctetString data{1, 2, 3};
    static const std::vector<Family> all = {
        {"Encrypt", NCipherDef::opEncrypt, NCipherDef::opEncryptStream, &Cipher::beginEncrypt,
         [](Cipher& c) { NOctetString out; return c.encrypt(data, out); }},
        {"Decrypt", NCipherDef::opDecrypt, NCipherDef::opDecryptStream, &Cipher::beginDecrypt,
         [](Cipher& c) { NOctetString out; return c.decrypt(data, out); }},
        {"Sign", NCipherDef::opSign, NCipherDef::opSignStream, &Cipher::beginSign,
         [](Cipher& c) { NOctetString out; return c.sign(data, out); }},
        {"Verify", NCipherDef::opVerify, NCipherDef::opVerifyStream, &Cipher::beginVerify,
         [](Cipher& c) { return c.verify(data, data); }},
    };
    return all;
}

class CipherProtocol : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT because ASSERT cannot return from a function that yields a value;
    // the key import is cleared from calls so later checks see only the slots the test itself
    // reached.
    static CipherDouble keyed(NCipherDef::operation_type supported = allFamilies) {
        CipherDouble c(supported);
        EXPECT_EQ(c.importKey(NOctetString(8, 0x4B)), NCipherDef::statusOk);
        c.calls.clear();
        return c;
    }
    static status_type begin(Cipher& c, const Family& f, Mode mode = {}, std::int32_t format = 0,
                             std::uint32_t param = 0, const NOctetString& iv = {}) {
        // Defaults give an empty mode, zero format and param, and an empty IV.
        return (c.*f.begin)(mode, format, param, iv);
    }
};

// A fresh object is keyless and has nothing begun, so it is not ready even though every family is
// supported; with a zero key structure the export is empty.
TEST_F(CipherProtocol, NewObjectIsIdleAndDescribesItself) {
    const CipherDouble c(allFamilies);
    EXPECT_EQ(c.supportedOperations(), allFamilies);
    EXPECT_EQ(c.permittedOperations(), NCipherDef::opAll);
    EXPECT_EQ(c.keyStruct(), 0u);
    EXPECT_EQ(c.mode(), Mode{});
    EXPECT_EQ(c.format(), 0);
    EXPECT_EQ(c.param(), 0u);
    EXPECT_TRUE(c.iv().empty());
    EXPECT_FALSE(c.isReady());
    EXPECT_EQ(c.blockBits(), 64u);
    EXPECT_EQ(c.capabilitiesFor(Mode{}), allFamilies);
    EXPECT_EQ(c.exportKey(), NOctetString{});
}

// Without a key both begin and step are refused with statusNotReady by the layer itself: no slot
// is ever recorded.
TEST_F(CipherProtocol, WithoutKeyEverythingIsRefusedUncalled) {
    CipherDouble c(allFamilies);
    for (const Family& f : families()) {
        EXPECT_FALSE(c.canOperate(f.oneShotBit)) << f.name;
        EXPECT_EQ(begin(c, f), NCipherDef::statusNotReady) << f.name;
        EXPECT_EQ(f.step(c), NCipherDef::statusNotReady) << f.name;
    }
    EXPECT_TRUE(c.calls.empty());
}

// Each pass supports exactly one family, one-shot and stream bits together, and checks that only
// its begin reaches a slot, recorded as for instance "beginSign".
TEST_F(CipherProtocol, UnsupportedFamiliesAreRefusedUncalled) {
    for (const Family& f : families()) {
        CipherDouble c = keyed(f.oneShotBit | f.streamBit);
        for (const Family& other : families()) {
            // Address comparison works because families() always hands back the same vector.
            const status_type expected = &other == &f ? NCipherDef::statusOk : NCipherDef::statusNotReady;
            EXPECT_EQ(begin(c, other), expected) << f.name << " supported, begin " << other.name;
        }
        EXPECT_EQ(c.calls, std::vector<std::string>{std::string("begin") + f.name});
    }
    // Nothing supported: not even ready.
    CipherDouble none = keyed(NCipherDef::opNone);
    EXPECT_FALSE(none.isReady());
    EXPECT_EQ(none.beginEncrypt({}, 0, 0, {}), NCipherDef::statusNotReady);
}

// The step of a family is refused until that family is begun, refused for every other family while
// it is begun, and refused again once a successful step has ended the operation.
TEST_F(CipherProtocol, OneShotStepNeedsItsOwnFamilyBegun) {
    for (const Family& f : families()) {
        CipherDouble c = keyed();
        EXPECT_EQ(f.step(c), NCipherDef::statusNotReady) << f.name << " before any begin";
        ASSERT_EQ(begin(c, f), NCipherDef::statusOk);
        EXPECT_TRUE(c.isInOperation(f.oneShotBit));
        for (const Family& other : families()) {
            if (&other == &f) continue;
            EXPECT_EQ(other.step(c), NCipherDef::statusNotReady) << f.name << " begun, " << other.name;
        }
        EXPECT_EQ(f.step(c), NCipherDef::statusOk) << f.name;
        EXPECT_FALSE(c.isInOperation(f.oneShotBit));
        EXPECT_EQ(f.step(c), NCipherDef::statusNotReady) << f.name << " after it ended";
        // Exactly two recorded slots show that none of the refused steps reached the double.
        EXPECT_EQ(c.calls.size(), 2u) << f.name;  // the begin and one step
    }
}

// A successful begin stores mode, format, param and IV, and a later begin of another family
// replaces the operation, so the earlier family's step is refused.
TEST_F(CipherProtocol, SuccessfulBeginStoresItsArgumentsAndReplacesTheOperation) {
    CipherDouble c = keyed();
    ASSERT_EQ(c.beginEncrypt(Mode{1, 2}, 3, 64, NOctetString{9, 9}), NCipherDef::statusOk);
    EXPECT_EQ(c.mode(), (Mode{1, 2}));
    EXPECT_EQ(c.format(), 3);
    EXPECT_EQ(c.param(), 64u);
    EXPECT_EQ(c.iv(), (NOctetString{9, 9}));

    // The begin slot runs before anything is stored: it sees the previous mode.
    ASSERT_EQ(c.beginDecrypt(Mode{4, 5}, 1, 8, c.iv()), NCipherDef::statusOk);
    EXPECT_EQ(c.storedModeAtBegin, (Mode{1, 2}));
    EXPECT_EQ(c.mode(), (Mode{4, 5}));
    // The IV argument here is a reference to the stored IV itself, and it comes through unchanged.
    EXPECT_EQ(c.iv(), (NOctetString{9, 9}));  // its own IV given back
    NOctetString out;
    EXPECT_EQ(c.encrypt({1}, out), NCipherDef::statusNotReady);
    EXPECT_EQ(c.decrypt({1, 2}, out), NCipherDef::statusOk);
    // The step reversed {1, 2} and set it as the IV, which the layer then reports.
    EXPECT_EQ(c.iv(), (NOctetString{2, 1}));  // as the step left it
}

// Each refusal comes from the begin slot, through answer, for both families; none of them touches
// the stored arguments or ends the encrypt already under way.
TEST_F(CipherProtocol, RefusedBeginLeavesTheOperationUnderWay) {
    CipherDouble c = keyed();
    ASSERT_EQ(c.beginEncrypt(Mode{1, 1}, 2, 8, NOctetString{7}), NCipherDef::statusOk);
    for (status_type refusal : {NCipherDef::statusBadLength, NCipherDef::statusBadMode, NCipherDef::statusNotReady}) {
        c.answer = refusal;
        EXPECT_EQ(c.beginDecrypt(Mode{0, 5}, 0, 16, NOctetString{1, 2, 3}), refusal);
        EXPECT_EQ(c.beginEncrypt(Mode{0, 5}, 0, 16, NOctetString{1, 2, 3}), refusal);
    }
    EXPECT_EQ(c.mode(), (Mode{1, 1}));
    EXPECT_EQ(c.format(), 2);
    EXPECT_EQ(c.param(), 8u);
    EXPECT_EQ(c.iv(), NOctetString{7});
    c.answer = NCipherDef::statusOk;
    NOctetString out;
    // Decrypt was never successfully begun, so only encrypt still runs.
    EXPECT_EQ(c.decrypt({1}, out), NCipherDef::statusNotReady);
    EXPECT_EQ(c.encrypt({1}, out), NCipherDef::statusOk);
}

// Each failure code from the step slot leaves the family begun, so a later successful step still
// runs on the same begin.
TEST_F(CipherProtocol, FailedStepLeavesTheOperationBegun) {
    for (const Family& f : families()) {
        CipherDouble c = keyed();
        ASSERT_EQ(begin(c, f), NCipherDef::statusOk);
        for (status_type failure : {NCipherDef::statusMismatch, NCipherDef::statusBadEncoding, NCipherDef::statusBadLength}) {
            c.answer = failure;
            EXPECT_EQ(f.step(c), failure) << f.name;
            EXPECT_TRUE(c.isInOperation(f.oneShotBit)) << f.name;
        }
        c.answer = NCipherDef::statusOk;
        EXPECT_EQ(f.step(c), NCipherDef::statusOk) << f.name;
    }
}

TEST_F(CipherProtocol, OnlySupportedBitsOfABegunFamilyRun) {
    // Supported one-shot bit without its stream bit (as an RSA public key encrypts).
    CipherDouble oneShotOnly = keyed(NCipherDef::opEncrypt);
    ASSERT_EQ(oneShotOnly.beginEncrypt({}, 0, 0, {}), NCipherDef::statusOk);
    // Only the supported bit of the begun family is under way: the stream bit stays off.
    EXPECT_FALSE(oneShotOnly.isInOperation(NCipherDef::opEncryptStream));
    NOctetString out;
    EXPECT_EQ(oneShotOnly.encrypt({1}, out), NCipherDef::statusOk);

    // Stream bit only: the family can be begun, but its one-shot step is not supported.
    CipherDouble streamOnly = keyed(NCipherDef::opEncryptStream);
    ASSERT_EQ(streamOnly.beginEncrypt({}, 0, 0, {}), NCipherDef::statusOk);
    EXPECT_EQ(streamOnly.encrypt({1}, out), NCipherDef::statusNotReady);
    // The one-shot step is refused by the layer before doEncrypt, as the recorded calls show.
    EXPECT_EQ(streamOnly.calls, std::vector<std::string>{"beginEncrypt"});
}

// A new key of 16 octets replaces the old one while a sign is under way, and the operation stays
// begun.
TEST_F(CipherProtocol, KeyChangesDoNotEndTheOperation) {
    CipherDouble c = keyed();
    ASSERT_EQ(c.beginSign(Mode{0, 5}, 0, 64, {}), NCipherDef::statusOk);
    ASSERT_EQ(c.importKey(NOctetString(16, 0x4B)), NCipherDef::statusOk);
    EXPECT_TRUE(c.isInOperation(NCipherDef::opSign));
    EXPECT_EQ(c.keyBits(), 128u);
    EXPECT_EQ(c.exportKey(), NOctetString(16, 0x4B));

    // Without a key the begun operation is dormant; it runs again once a key is back.
    ASSERT_EQ(c.importKey({}), NCipherDef::statusOk);
    NOctetString tag;
    EXPECT_EQ(c.sign({1}, tag), NCipherDef::statusNotReady);
    // A new begin needs a key as well, so beginVerify is refused while the key is gone.
    EXPECT_EQ(c.beginVerify({}, 0, 0, {}), NCipherDef::statusNotReady);
    ASSERT_EQ(c.importKey(NOctetString(8, 0x4B)), NCipherDef::statusOk);
    EXPECT_EQ(c.sign({1}, tag), NCipherDef::statusOk);
    // The refused sign and the refused beginVerify never reached a slot.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"beginSign", "sign"}));
}

// A clone and a copy each carry the stored mode, format, param, IV and key structure, and each has
// its own begun verify.
TEST_F(CipherProtocol, CopiesAndClonesKeepTheOperationUnderWay) {
    CipherDouble c = keyed();
    ASSERT_EQ(c.beginVerify(Mode{2, 5}, 1, 96, NOctetString{3, 4}), NCipherDef::statusOk);
    const std::unique_ptr<Cipher> clone = c.clone();
    // The clone must be a CipherDouble, since clone() constructs one from the source.
    ASSERT_NE(dynamic_cast<CipherDouble*>(clone.get()), nullptr);
    CipherDouble copy(c);
    for (Cipher* other : {static_cast<Cipher*>(clone.get()), static_cast<Cipher*>(&copy)}) {
        EXPECT_EQ(other->mode(), (Mode{2, 5}));
        EXPECT_EQ(other->format(), 1);
        EXPECT_EQ(other->param(), 96u);
        EXPECT_EQ(other->iv(), (NOctetString{3, 4}));
        EXPECT_EQ(other->keyStruct(), 8u);
        // The first verify on each copy succeeds and ends that copy's operation, so the second is
        // refused.
        EXPECT_EQ(other->verify({}, {}), NCipherDef::statusOk);
        EXPECT_EQ(other->verify({}, {}), NCipherDef::statusNotReady);
    }
    // Ending the copies' operations left the source's begun.
    EXPECT_TRUE(c.isInOperation(NCipherDef::opVerify));
    EXPECT_EQ(c.verify({}, {}), NCipherDef::statusOk);
}

}  // namespace
}  // namespace quorvel
