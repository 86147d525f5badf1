#pragma once
// NLongIntDigits<bits>: the digit-array routines behind NLongInt<bits>, on the cells of its
// digit width and capacity. Only the big-integer code and its tests use them; callers of the
// library work with NLongInt.

#include <cstdint>
#include <functional>

#include "bigint/long_int.h"

namespace quorvel {

template <std::uint32_t bits>
struct NLongIntDigits {
    using cell_type = typename NLongInt<bits>::cell_type;

    static constexpr std::uint32_t digitWidth = NLongInt<bits>::digitWidth;
    static constexpr cell_type base = NLongInt<bits>::base;
    static constexpr cell_type mask = NLongInt<bits>::mask;
    static constexpr std::uint32_t capacity = NLongInt<bits>::capacity;
    static constexpr std::uint32_t topBits = NLongInt<bits>::topBits;
    static constexpr cell_type topBase = NLongInt<bits>::topBase;
    static constexpr cell_type topMask = NLongInt<bits>::topMask;
    static constexpr std::uint32_t karatsubaThreshold = 70;          // cells, both operands
    static constexpr std::uint32_t recursiveDivisionThreshold = 30;  // cells of the divisor
    static constexpr std::uint32_t slidingWindowThreshold = 10;      // cells of the exponent
    static constexpr std::uint32_t ifmaMinimumCells = 2;              // cells of an odd modulus
    static constexpr std::uint32_t limb64MinimumCells = 2;            // cells of an odd modulus
    static constexpr std::uint32_t allDigits = 0xFFFFFFFFu;          // a cell count: the whole capacity

    enum class PowMethod { automatic, window, binary };
    enum class DivMethod { automatic, schoolbook, recursive };

    // Operands are a pointer and a length in cells (zero cells at the top allowed), targets a
    // pointer and a capacity in cells, and bits dropped above the capacity set an overflow flag
    // that the caller clears. A target may be one of the operands.

    static std::uint32_t countUsedDigits(const cell_type* cells, std::uint32_t n) noexcept;
    static std::uint32_t significantBits(const cell_type* cells, std::uint32_t n, std::uint32_t w) noexcept;
    // Settles the carries of cells 0 .. n - 1; the carry out of the last cell is dropped and
    // sets the overflow flag. Returns the used length.
    static std::uint32_t propagateCarries(cell_type* cells, bool& overflow, std::uint32_t n) noexcept;
    // Re-cuts the bit string of sourceCount cells of sourceWidth bits into targetCount cells of
    // targetWidth bits (1 to 64 each), dropping what does not fit. The arrays may be the same.
    static void repackDigits(cell_type* targetDigits, std::uint32_t targetCount, std::uint32_t targetWidth,
                             const cell_type* sourceDigits, std::uint32_t sourceCount, std::uint32_t sourceWidth);
    // Two's complement of `count` cells of `width` bits (1 to 63), in place.
    static void negateDigits(cell_type* digits, std::uint32_t count, std::uint32_t width);

    static int compareDigits(const cell_type* a, std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    // Writes all `cap` cells of the target.
    static std::uint32_t addDigits(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* a,
                                   std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    // A - B for A >= B into all `cap` cells of the target. When A < B the target is left alone,
    // `done` (if given) becomes false and `fallback` is returned. skipCompare: the caller
    // guarantees A >= B.
    static std::uint32_t subtractDigits(cell_type* target, std::uint32_t cap, std::uint32_t fallback, bool* done,
                                        const cell_type* a, std::uint32_t lenA, const cell_type* b, std::uint32_t lenB,
                                        bool skipCompare);

    static std::uint32_t multiplyDigits(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* a,
                                        std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    // Writes all `cap` cells; the flag is set only when a non-zero cell is dropped.
    static std::uint32_t multiplySchoolbook(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* a,
                                            std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    // Writes only the product's cells unless it is longer than `cap`, which sets the flag.
    static std::uint32_t multiplyKaratsuba(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* a,
                                           std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);

    // REQUIRES: sourceCount <= targetCount; when source and target are the same array, its
    // cells above sourceCount are zero. All targetCount cells hold the result afterwards.
    static std::uint32_t shiftLeftDigits(cell_type* target, std::uint32_t targetCount, bool& overflow,
                                         const cell_type* source, std::uint32_t sourceCount, std::int32_t n);
    static std::uint32_t shiftRightDigits(cell_type* target, std::uint32_t targetCount, bool& overflow,
                                          const cell_type* source, std::uint32_t sourceCount, std::int32_t n);
    static bool testDigitBit(std::uint32_t i, const cell_type* cells, std::uint32_t count,
                             std::uint32_t width) noexcept;

    // A = quotient * B + remainder. Each output is optional; a target receives `cap` cells.
    // The divisor's length is taken from its non-zero cells; a zero divisor throws
    // std::invalid_argument "Divided by zero" before anything is written.
    static void divideDigits(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                             std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a, std::uint32_t lenA,
                             const cell_type* b, std::uint32_t lenB);
    static void divideSchoolbook(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                                 std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                 std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    // REQUIRES: lenA > 2h >= lenB; see divideDigits for when block division applies.
    static void divideRecursive(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                                std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                std::uint32_t lenA, const cell_type* b, std::uint32_t lenB, std::uint32_t h);
    // An estimate, never below the true digit, of floor(window / B) where the window is
    // n + extra cells and B has n cells with a non-zero top cell.
    static cell_type estimateQuotientDigit(const cell_type* window, bool extra, const cell_type* b,
                                           std::uint32_t n) noexcept;

    // base^exponent mod modulus into all `cap` cells of the target by the sliding-window or the
    // binary method; lenExp >= 1 and the modulus non-zero. The flag is set when a product of two
    // residues does not fit the capacity (moduli longer than half of it).
    static std::uint32_t powModWindow(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* baseCells,
                                      std::uint32_t lenBase, const cell_type* exponent, std::uint32_t lenExp,
                                      const cell_type* modulus, std::uint32_t lenMod);
    static std::uint32_t powModBinary(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* baseCells,
                                      std::uint32_t lenBase, const cell_type* exponent, std::uint32_t lenExp,
                                      const cell_type* modulus, std::uint32_t lenMod);

    // The power into the lenMod cells of out (lenMod: the modulus's used length, non-zero), by
    // the method given; false when `proceed` stopped it.
    static bool powModCells(PowMethod method, cell_type* out, std::uint32_t& length, bool& overflow,
                            const cell_type* baseCells, std::uint32_t lenBase, const cell_type* exponent,
                            std::uint32_t lenExp, const cell_type* modulus, std::uint32_t lenMod,
                            const std::function<bool()>* proceed);

private:
    static void divideInto(DivMethod method, std::uint32_t h, cell_type* quotient, std::uint32_t* quotientLength,
                           cell_type* remainder, std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                           std::uint32_t lenA, const cell_type* b, std::uint32_t lenB);
    static std::uint32_t powModTarget(PowMethod method, cell_type* target, std::uint32_t cap, bool& overflow,
                                      const cell_type* baseCells, std::uint32_t lenBase, const cell_type* exponent,
                                      std::uint32_t lenExp, const cell_type* modulus, std::uint32_t lenMod);
};

extern template struct NLongIntDigits<256>;
extern template struct NLongIntDigits<16384>;
extern template struct NLongIntDigits<32768>;
extern template struct NLongIntDigits<65536>;
extern template struct NLongIntDigits<98304>;
extern template struct NLongIntDigits<131072>;
extern template struct NLongIntDigits<196608>;

}  // namespace quorvel
