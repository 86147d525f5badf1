// Digest state import for every digest: any three octet strings are accepted or refused,
// and a computation resumed from them can be fed and finished.

#include <cstddef>
#include <cstdint>

#include "digest/digest.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    if (size < 3) return 0;
    // Two octets choose where the input splits into chaining value, counter and pending octets.
    const std::size_t rest = size - 2;
    const std::size_t a = data[0] % (rest + 1);
    const std::size_t b = a + data[1] % (rest - a + 1);
    const std::uint8_t* p = data + 2;
    const NOctetString chaining(p, p + a);
    const NOctetString counter(p + a, p + b);
    const NOctetString pending(p + b, p + rest);
    for (digest_algorithm_type id = hashFirst; id <= hashLast; ++id) {
        const auto digest = createDigest(id);
        if (!digest->beginFromState(chaining, counter, pending)) continue;
        NOctetString c2, n2, p2, out;
        digest->exportState(c2, n2, p2);
        digest->update(pending);
        FUZZ_CHECK(digest->final(out));
        FUZZ_CHECK(out.size() * 8 == digest->digestBits());
    }
    return 0;
}
