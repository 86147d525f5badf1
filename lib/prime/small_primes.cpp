// The sieve behind the small-primes table.

#include "prime/small_primes.h"

namespace quorvel {

std::vector<std::int32_t> primesBelow(std::int32_t limit) {
    std::vector<std::int32_t> primes;
    if (limit <= 2) return primes;
    std::vector<bool> composite(static_cast<std::size_t>(limit), false);
    for (std::int32_t i = 2; i < limit; ++i) {
        if (composite[static_cast<std::size_t>(i)]) continue;
        primes.push_back(i);
        // Marking starts at i*i because each smaller multiple of i has a smaller prime factor and
        // is already marked; a 64-bit j keeps i*i from overflowing near the limit.
        for (std::int64_t j = std::int64_t{i} * i; j < limit; j += i) composite[static_cast<std::size_t>(j)] = true;
    }
    return primes;
}

template class NSmallPrimes<NLongInt<32768>>;

}  // namespace quorvel
