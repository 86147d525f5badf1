#pragma once
// NCipher: the interface that block ciphers and RSA keys share, with the begin-and-process
// protocol kept in one non-virtual layer; NCipherDef scopes its operation bits and statuses.

#include <cstdint>
#include <memory>
#include <utility>

#include "bigint/octet_string.h"

namespace quorvel {

struct NCipherDef {
    // A mask of operations; each family (encrypt, decrypt, sign, verify) has a one-shot bit and
    // a multi-part bit, and a begin stores both.
    using operation_type = std::uint32_t;
    using status_type = std::int32_t;

    static constexpr operation_type opNone = 0;
    static constexpr operation_type opEncrypt = 0x1;
    static constexpr operation_type opEncryptStream = 0x2;
    static constexpr operation_type opDecrypt = 0x4;
    static constexpr operation_type opDecryptStream = 0x8;
    static constexpr operation_type opSign = 0x10;
    static constexpr operation_type opSignStream = 0x20;
    static constexpr operation_type opEncryptB = 0x80;
    static constexpr operation_type opDecryptB = 0x100;
    static constexpr operation_type opVerify = 0x200;
    static constexpr operation_type opVerifyStream = 0x400;
    static constexpr operation_type opEncryptC = 0x1000;
    static constexpr operation_type opReserved = 0x2000;  // carried in a mask, tested by nothing
    static constexpr operation_type opAll = 0xFFFFFFFF;

    static constexpr status_type statusOk = 0;
    static constexpr status_type statusMismatch = 1;     // verification: tag or signature differs
    static constexpr status_type statusBadEncoding = 2;  // padding, DER element or encoded value
    static constexpr status_type statusBadLength = 3;    // IV, width, key material, data length
    static constexpr status_type statusNotReady = 4;     // no key; not supported, permitted or begun
    static constexpr status_type statusBadMode = 5;      // the mode or format cannot serve it
};

// The cipher interface over the types that differ between the cipher families: TIn the input
// octets and the IV, TKeyStruct what kind of key is set, TOut the output octets, TMode, TFormat
// and TParam what a begin takes besides the IV.
//
// A concrete cipher implements the slots named do...; callers use the public non-virtual layer,
// which checks the protocol fields before it calls a slot. The slots that only describe the
// object are public; those that change it are protected, so that no caller can reach a
// processing step past the protocol check. A begin slot validates its arguments and prepares
// the implementation's own data; the layer stores the mode, format, parameter and IV only after
// the slot has answered statusOk (so the slot still sees the previous ones). Every family an
// implementation does not offer answers statusNotReady from its slots and is left out of the
// supported operations.
template <class TIn, class TKeyStruct, class TOut, class TMode, class TFormat, class TParam>
class NCipher : public NCipherDef {
public:
    using input_type = TIn;
    using key_struct_type = TKeyStruct;
    using output_type = TOut;
    using mode_type = TMode;
    using format_type = TFormat;
    using param_type = TParam;

    virtual ~NCipher() = default;
    // A heap copy of the same concrete class, in the same state (an operation under way
    // included).
    virtual std::unique_ptr<NCipher> clone() const = 0;

    // Slots 0 to 6: descriptions of the object.
    virtual NOctetString doOid() const = 0;         // DER object identifier in the current mode
    virtual NOctetString doParameters() const = 0;  // DER algorithm parameters
    virtual operation_type doCapabilitiesFor(TMode mode) const = 0;
    virtual std::uint32_t doBlockBits() const = 0;  // the unit the cipher processes
    virtual NOctetString doExportKey() const = 0;
    virtual std::uint32_t doKeyBits() const = 0;
    virtual bool doIsKeySet() const = 0;

    // Begin protocol: statusNotReady without a key or when neither bit of the family is
    // supported and permitted; otherwise the begin slot's status. A successful begin stores
    // format, IV, mode and parameter and replaces any operation under way; a refused one
    // changes nothing.
    status_type beginEncrypt(TMode mode, TFormat format, TParam param, const TIn& iv) {
        return begin(opEncrypt | opEncryptStream, &NCipher::doBeginEncrypt, mode, format, param, iv);
    }
    status_type beginDecrypt(TMode mode, TFormat format, TParam param, const TIn& iv) {
        return begin(opDecrypt | opDecryptStream, &NCipher::doBeginDecrypt, mode, format, param, iv);
    }
    status_type beginSign(TMode mode, TFormat format, TParam param, const TIn& iv) {
        return begin(opSign | opSignStream, &NCipher::doBeginSign, mode, format, param, iv);
    }
    status_type beginVerify(TMode mode, TFormat format, TParam param, const TIn& iv) {
        return begin(opVerify | opVerifyStream, &NCipher::doBeginVerify, mode, format, param, iv);
    }

    // One-shot protocol: statusNotReady unless this family's operation is under way; otherwise
    // the slot's status. Only statusOk ends the operation: after any other answer (a
    // verification mismatch included) the step may be repeated.
    status_type encrypt(const TIn& input, TOut& output) { return oneShot(opEncrypt, &NCipher::doEncrypt, input, output); }
    status_type decrypt(const TIn& input, TOut& output) { return oneShot(opDecrypt, &NCipher::doDecrypt, input, output); }
    status_type sign(const TIn& message, TOut& tag) { return oneShot(opSign, &NCipher::doSign, message, tag); }
    // statusOk when the tag or signature matches, statusMismatch when it does not.
    status_type verify(const TIn& tag, const TIn& message) { return oneShot(opVerify, &NCipher::doVerify, tag, message); }

    bool isReady() const { return supported_ != opNone && permitted_ != opNone && doIsKeySet(); }
    bool canOperate(operation_type op) const { return isReady() && (supported_ & permitted_ & op) != 0; }
    bool isInOperation(operation_type op) const {
        return isReady() && (supported_ & permitted_ & operation_ & op) != 0 && state_ == 1;
    }

    operation_type supportedOperations() const noexcept { return supported_; }
    operation_type permittedOperations() const noexcept { return permitted_; }

    // Key import and export and the size queries work in any state, also while an operation
    // is begun, which they do not end.
    status_type importKey(const NOctetString& encoded) { return doImportKey(encoded); }
    NOctetString exportKey() const { return doExportKey(); }
    std::uint32_t blockBits() const { return doBlockBits(); }
    std::uint32_t keyBits() const { return doKeyBits(); }
    operation_type capabilitiesFor(TMode mode) const { return doCapabilitiesFor(mode); }

    const TKeyStruct& keyStruct() const noexcept { return keyStruct_; }
    // What the last successful begin stored (construction values before the first).
    const TMode& mode() const noexcept { return mode_; }
    const TFormat& format() const noexcept { return format_; }
    const TParam& param() const noexcept { return param_; }
    // The IV of the last successful begin, as the chaining modes have advanced it since.
    const TIn& iv() const noexcept { return iv_; }

protected:
    NCipher() = default;
    // Copies every member, the operation under way and the state included.
    NCipher(const NCipher&) = default;
    NCipher& operator=(const NCipher&) = delete;

    // For the concrete class's constructor.
    operation_type setSupportedOperations(operation_type mask) noexcept { return supported_ = mask; }
    // For the implementation, when a key is set, imported or removed.
    const TKeyStruct& setKeyStruct(const TKeyStruct& keyStruct) {
        keyStruct_ = keyStruct;
        return keyStruct_;
    }
    // For the chaining modes, which carry their chaining value in the IV.
    bool setIv(const TIn& iv) {
        iv_ = iv;
        return true;
    }

    bool beginOperation(operation_type op) {
        if (!canOperate(op)) return false;
        operation_ = op;
        state_ = 1;
        return true;
    }
    bool endOperation(operation_type op) {
        if (!isInOperation(op)) return false;
        operation_ = opNone;
        state_ = 0;
        return true;
    }

    // Slot 7.
    virtual status_type doImportKey(const NOctetString& encoded) = 0;
    // Slots 8 to 33: begin slots take the begin arguments, one-shot slots (input, output),
    // update slots the input, final slots the output. Only the begin and one-shot slots of
    // the four families are reached through the public layer; an implementation calls the
    // others itself.
    virtual status_type doBeginEncrypt(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doEncrypt(const TIn& input, TOut& output) = 0;
    virtual status_type doEncryptUpdate(const TIn& input, TOut& output) = 0;
    virtual status_type doEncryptFinal(TOut& output) = 0;
    virtual status_type doBeginDecrypt(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doDecrypt(const TIn& input, TOut& output) = 0;
    virtual status_type doDecryptUpdate(const TIn& input, TOut& output) = 0;
    virtual status_type doDecryptFinal(TOut& output) = 0;
    virtual status_type doBeginSign(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doSign(const TIn& message, TOut& tag) = 0;
    virtual status_type doSignUpdate(const TIn& message) = 0;
    virtual status_type doSignFinal(TOut& tag) = 0;
    virtual status_type doBeginReservedA(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doReservedA() = 0;
    virtual status_type doBeginEncryptB(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doEncryptB(const TIn& input, TOut& output) = 0;
    virtual status_type doBeginDecryptB(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doDecryptB(const TIn& input, TOut& output) = 0;
    virtual status_type doBeginVerify(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doVerify(const TIn& tag, const TIn& message) = 0;
    virtual status_type doVerifyUpdate(const TIn& message) = 0;
    virtual status_type doVerifyFinal(const TIn& tag) = 0;
    virtual status_type doBeginReservedB(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doReservedB() = 0;
    virtual status_type doBeginEncryptC(TMode mode, TFormat format, TParam param, const TIn& iv) = 0;
    virtual status_type doEncryptC(const TIn& input, TOut& output) = 0;

private:
    using begin_slot_type = status_type (NCipher::*)(TMode, TFormat, TParam, const TIn&);

    status_type begin(operation_type family, begin_slot_type slot, TMode mode, TFormat format, TParam param,
                      const TIn& iv) {
        if (!canOperate(family)) return statusNotReady;
        const status_type status = (this->*slot)(mode, format, param, iv);
        if (status != statusOk) return status;
        TIn ivCopy(iv);  // iv may be the stored IV itself; copied before anything is written
        format_ = std::move(format);
        iv_ = std::move(ivCopy);
        mode_ = std::move(mode);
        param_ = std::move(param);
        beginOperation(family);
        return statusOk;
    }

    template <class Slot, class First, class Second>
    status_type oneShot(operation_type bit, Slot slot, First& first, Second& second) {
        if (!isInOperation(bit)) return statusNotReady;
        const status_type status = (this->*slot)(first, second);
        if (status == statusOk) endOperation(bit);
        return status;
    }

    operation_type supported_ = opNone;
    TFormat format_{};
    TIn iv_{};
    TKeyStruct keyStruct_{};
    TMode mode_{};
    operation_type operation_ = opNone;
    std::uint32_t state_ = 0;  // 1 while an operation is begun
    TParam param_{};
    operation_type permitted_ = opAll;  // no operation changes it; still part of every check
};

}  // namespace quorvel
