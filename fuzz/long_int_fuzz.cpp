// The octet constructor of the big integers at every capacity, both byte orders; an exact
// reading written back in its shortest form reads back the same.

#include <cstddef>
#include <cstdint>

#include "bigint/long_int.h"
#include "fuzz_check.h"

namespace {

template <std::uint32_t bits>
void readAt(const quorvel::NOctetString& octets, bool bigEndian) {
    const quorvel::NLongInt<bits> x(octets, bigEndian);
    if (x.status() != quorvel::NLongNum::statusExact) return;
    const quorvel::NOctetString shortest = x.toOctets(0, bigEndian);
    FUZZ_CHECK(quorvel::NLongInt<bits>(shortest, bigEndian) == x);
    FUZZ_CHECK(shortest.size() <= octets.size() || octets.size() == 0);
    FUZZ_CHECK(x.toOctets(static_cast<std::uint32_t>(octets.size()), bigEndian) == octets || octets.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quorvel::NOctetString octets(data, data + size);
    for (bool bigEndian : {true, false}) {
        readAt<256>(octets, bigEndian);
        readAt<16384>(octets, bigEndian);
        readAt<32768>(octets, bigEndian);
        readAt<65536>(octets, bigEndian);
        readAt<98304>(octets, bigEndian);
        readAt<131072>(octets, bigEndian);
        readAt<196608>(octets, bigEndian);
    }
    return 0;
}
