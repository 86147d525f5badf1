// Placeholder operations until the chaining modes, CMAC and the key encoding are in place.

#include "cipher/block_cipher.h"

namespace quorvel {

NCipherDef::status_type NBlockCipher::checkKeysFor(const block_cipher_mode_type& mode) const {
    if (!isReady() || capabilitiesFor(mode) == opNone) return statusNotReady;
    if (keyStruct() == 1 && mode.cascade != cascadeSingle) return statusBadMode;
    return statusOk;
}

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
            if (iv.size() % b != 0) return statusBadLength;
            break;
        default:
            break;
    }
    pending_.clear();
    return statusOk;
}

NCipherDef::status_type NBlockCipher::doBeginEncrypt(block_cipher_mode_type mode, block_cipher_format_type, std::uint32_t param, const NOctetString& iv) { return beginCipher(mode, param, iv, false); }
NCipherDef::status_type NBlockCipher::doEncrypt(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doEncryptUpdate(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doEncryptFinal(NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginDecrypt(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doDecrypt(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doDecryptUpdate(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doDecryptFinal(NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginSign(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doSign(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doSignUpdate(const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doSignFinal(NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginReservedA(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doReservedA() { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginEncryptB(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doEncryptB(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginDecryptB(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doDecryptB(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginVerify(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doVerify(const NOctetString&, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doVerifyUpdate(const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doVerifyFinal(const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginReservedB(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doReservedB() { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doBeginEncryptC(block_cipher_mode_type, block_cipher_format_type, std::uint32_t, const NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doEncryptC(const NOctetString&, NOctetString&) { return statusNotReady; }
NCipherDef::status_type NBlockCipher::doImportKey(const NOctetString&) { return statusNotReady; }
NOctetString NBlockCipher::doOid() const { return {0x06, 0x00}; }
NOctetString NBlockCipher::doParameters() const { return {0x05, 0x00}; }
NOctetString NBlockCipher::doExportKey() const { return {0x80, 0x00}; }

}  // namespace quorvel
