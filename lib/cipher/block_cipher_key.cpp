// The external key encoding of the block ciphers (".key" files and the clipboard): one ASN.1
// element with the context-specific identifier 80 holding K1, K2, K3 one after the other; and
// the object identifier and parameters of the cipher in its current mode.

#include "cipher/block_cipher.h"
#include "codec/asn1.h"

namespace quorvel {

NOctetString NBlockCipher::doExportKey() const { return encodeAsn1Element(0x80, keyBytes()); }

// The contents are cut into keys as setKeyBytes cuts raw octets; octets after the element are
// ignored. The input is outside data: anything but one readable element with identifier 80 and
// a definite length is status 2, contents shorter than one key status 3, and neither changes
// the cipher.
NCipherDef::status_type NBlockCipher::doImportKey(const NOctetString& encoded) {
    NOctetString expected;
    encodeAsn1Identifier(2, false, 0, expected);
    std::uint32_t position = 0;
    NOctetString identifier;
    NOctetString length;
    NOctetString contents;
    if (!readAsn1Element(encoded, position, identifier, length, contents)) return statusBadEncoding;
    if (identifier != expected) return statusBadEncoding;
    // An indefinite length would end the key at its first 00 00 pair.
    bool indefinite = false;
    if (!decodeAsn1Length(length, nullptr, &indefinite) || indefinite) return statusBadEncoding;
    return setKeyBytes(contents);
}

// The identifiers of the DES modes: desECB, desCBC, desOFB and desCFB (1.3.14.3.2.6 to 9) and
// des-EDE3-CBC (1.2.840.113549.3.7); an empty identifier for everything else.
NOctetString NBlockCipher::doOid() const {
    const block_cipher_mode_type& m = mode();
    if (m.cascade == cascadeSingle) {
        switch (m.chaining) {
            case chainingEcb: return {0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x06};
            case chainingCbc: return {0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x07};
            case chainingOfb: return {0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x08};
            case chainingCfb: return {0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x09};
            default: break;
        }
    } else if (m.cascade == cascadeEde && keyStruct() == 3 && m.chaining == chainingCbc) {
        return {0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x07};
    }
    return {0x06, 0x00};
}

NOctetString NBlockCipher::doParameters() const { return {0x05, 0x00}; }

}  // namespace quorvel
