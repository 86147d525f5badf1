// RSA key import from DER, public and private: any octets are accepted or refused with a
// status, and an accepted key exports a form that imports back to the same export.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

namespace {

template <class Key>
void importExport(const quorvel::NOctetString& der) {
    Key key;
    if (key.importKey(der) != quorvel::NCipherDef::statusOk) return;
    const quorvel::NOctetString first = key.exportKey();
    Key again;
    FUZZ_CHECK(again.importKey(first) == quorvel::NCipherDef::statusOk);
    FUZZ_CHECK(again.exportKey() == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quorvel::NOctetString der(data, data + size);
    importExport<quorvel::NRsaPublicKey<16384>>(der);
    importExport<quorvel::NRsaPrivateKey<16384>>(der);
    return 0;
}
