#include "bigint/cells.h"

// The inner loops of multiplication, Montgomery reduction and division. Both operands of a
// product are below 2^32, so each lane is one 32x32->64 multiply, which vectorises well; the
// AVX2 clone is picked at load time where the processor has it.

namespace quorvel::cells {

#if defined(__x86_64__) && !defined(__clang__)
#define QUORVEL_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUORVEL_ROW_CLONES
#endif

QUORVEL_ROW_CLONES
void mulAddRow(cell_t* __restrict acc, cell_t u, const cell_t* __restrict b, std::uint32_t n) noexcept {
    const auto u32 = static_cast<std::uint32_t>(u);
    for (std::uint32_t j = 0; j < n; ++j) {
        acc[j] += static_cast<cell_t>(u32) * static_cast<std::uint32_t>(b[j]);
    }
}

QUORVEL_ROW_CLONES
void mulSubRow(cell_t* __restrict acc, cell_t u, const cell_t* __restrict b, std::uint32_t n) noexcept {
    const auto u32 = static_cast<std::uint32_t>(u);
    for (std::uint32_t j = 0; j < n; ++j) {
        acc[j] -= static_cast<cell_t>(u32) * static_cast<std::uint32_t>(b[j]);
    }
}

}  // namespace quorvel::cells
