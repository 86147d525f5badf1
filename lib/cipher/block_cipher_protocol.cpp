// The encryption and decryption slots of the block cipher: the begin checks and the one-shot,
// update and final calls, each handed to the operation of the stored chaining mode.

#include "cipher/block_cipher.h"

namespace quorvel {

// What every begin refuses first: no key, a mode no operation serves, a cascade on one key.
// Other cascade kinds are refused at the first block.
NCipherDef::status_type NBlockCipher::checkKeysFor(const block_cipher_mode_type& mode) const {
    if (!isReady() || capabilitiesFor(mode) == opNone) return statusNotReady;
    if (keyStruct() == 1 && mode.cascade != cascadeSingle) return statusBadMode;
    return statusOk;
}

// The CFB width must divide the block (the first entry) or be a width of which the block size
// is a power (the second and third entries); a width of 0 fits neither.
NCipherDef::status_type NBlockCipher::beginCipher(const block_cipher_mode_type& mode, std::uint32_t width,
                                                  const NOctetString& iv, bool widthIsRoot) {
    if (const status_type status = checkKeysFor(mode); status != statusOk) return status;
    const std::size_t b = blockOctets();
    const std::uint32_t bits = blockBits();
    switch (mode.chaining) {
        case chainingCbc:
        case chainingOfb:
            if (iv.size() != b) return statusBadLength;
            break;
        case chainingCfb:
            if (iv.size() != b) return statusBadLength;
            if (widthIsRoot ? !isPowerOf(bits, width) : width == 0 || bits % width != 0) return statusBadLength;
            break;
        case chainingCtr:
            if (iv.size() % b != 0) return statusBadLength;  // no counter block at all passes too
            break;
        default:
            break;  // ECB and CMAC read no IV
    }
    pending_.clear();
    return statusOk;
}

NCipherDef::status_type NBlockCipher::doBeginEncrypt(block_cipher_mode_type mode, block_cipher_format_type,
                                                     std::uint32_t param, const NOctetString& iv) {
    return beginCipher(mode, param, iv, false);
}

NCipherDef::status_type NBlockCipher::doEncrypt(const NOctetString& input, NOctetString& output) {
    return runChaining(input, output, true, true);
}

NCipherDef::status_type NBlockCipher::doEncryptUpdate(const NOctetString& input, NOctetString& output) {
    return runChaining(input, output, false, true);
}

NCipherDef::status_type NBlockCipher::doEncryptFinal(NOctetString& output) { return runChaining({}, output, true, true); }

NCipherDef::status_type NBlockCipher::doBeginDecrypt(block_cipher_mode_type mode, block_cipher_format_type,
                                                     std::uint32_t param, const NOctetString& iv) {
    return beginCipher(mode, param, iv, false);
}

NCipherDef::status_type NBlockCipher::doDecrypt(const NOctetString& input, NOctetString& output) {
    return runChaining(input, output, true, false);
}

NCipherDef::status_type NBlockCipher::doDecryptUpdate(const NOctetString& input, NOctetString& output) {
    return runChaining(input, output, false, false);
}

NCipherDef::status_type NBlockCipher::doDecryptFinal(NOctetString& output) { return runChaining({}, output, true, false); }

NCipherDef::status_type NBlockCipher::doBeginEncryptB(block_cipher_mode_type mode, block_cipher_format_type,
                                                      std::uint32_t param, const NOctetString& iv) {
    return beginCipher(mode, param, iv, true);
}

NCipherDef::status_type NBlockCipher::doEncryptB(const NOctetString& input, NOctetString& output) {
    return doEncrypt(input, output);
}

NCipherDef::status_type NBlockCipher::doBeginDecryptB(block_cipher_mode_type mode, block_cipher_format_type,
                                                      std::uint32_t param, const NOctetString& iv) {
    return beginCipher(mode, param, iv, true);
}

NCipherDef::status_type NBlockCipher::doDecryptB(const NOctetString& input, NOctetString& output) {
    return doDecrypt(input, output);
}

NCipherDef::status_type NBlockCipher::doBeginEncryptC(block_cipher_mode_type mode, block_cipher_format_type,
                                                      std::uint32_t param, const NOctetString& iv) {
    return beginCipher(mode, param, iv, true);
}

NCipherDef::status_type NBlockCipher::doEncryptC(const NOctetString& input, NOctetString& output) {
    return doEncrypt(input, output);
}

// A block cipher has no reserved operations.
NCipherDef::status_type NBlockCipher::doBeginReservedA(block_cipher_mode_type, block_cipher_format_type,
                                                       std::uint32_t, const NOctetString&) {
    return statusNotReady;
}

NCipherDef::status_type NBlockCipher::doReservedA() { return statusNotReady; }

NCipherDef::status_type NBlockCipher::doBeginReservedB(block_cipher_mode_type, block_cipher_format_type,
                                                       std::uint32_t, const NOctetString&) {
    return statusNotReady;
}

NCipherDef::status_type NBlockCipher::doReservedB() { return statusNotReady; }

}  // namespace quorvel
