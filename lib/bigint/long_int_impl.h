/*
 * Defines the members of NLongInt<bits> and NLongIntDigits<bits>. A value is a sign, a status and
 * a heap array of `capacity` cells of digitWidth bits. Each arithmetic operator works on
 * magnitudes with the cells::Digits<digitWidth> routines, usually into a cells::ScratchFrame, then
 * stores the used cells with storeCells, sets sign and status, and ends with checkOverflow to
 * remove bits above topBits in the top cell. The NLongIntDigits routines take raw
 * pointer-and-length operands and write targets of `cap` cells. Modular powers pick a Montgomery
 * multiplier for odd moduli of at most half the capacity, and DivisionMultiplier otherwise.
 */
#pragma once
// Member definitions of NLongInt<bits>; included only where the capacities are instantiated.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "bigint/cells.h"
#include "bigint/long_int.h"
#include "bigint/long_int_digits.h"
#include "bigint/montgomery64.h"
#include "bigint/montgomery_ifma.h"
#include "bigint/power.h"
#include "bigint/processor.h"

namespace quorvel {

namespace longint_detail {
// The messages are the ones the header's contracts name ("Zero pointer", "Invalid value", "Divided
// by zero"), all thrown as std::invalid_argument.
inline void throwZeroPointer() { throw std::invalid_argument("Zero pointer"); }
inline void throwInvalidValue() { throw std::invalid_argument("Invalid value"); }
inline void throwDividedByZero() { throw std::invalid_argument("Divided by zero"); }
// The shift count of the other direction; -2^31 has no counterpart and becomes 2^31 - 1,
// which shifts every digit out just the same.
inline std::int32_t oppositeCount(std::int32_t n) noexcept { return n == INT32_MIN ? INT32_MAX : -n; }
}  // namespace longint_detail

// ---- Lifecycle and bookkeeping

template <std::uint32_t bits>
NLongInt<bits>::NLongInt() {
    // The default value is zero: fresh cells are zero and `used` starts at 0.
    allocateDigits();
}

// Only the source's used cells are copied, because the fresh array is already zero above them; the
// copy reads statusExact whatever the source's status was.
template <std::uint32_t bits>
NLongInt<bits>::NLongInt(const NLongInt& other) : NLongNum() {
    allocateDigits();
    cells::copy(digits.get(), other.digits.get(), other.used);
    used = other.used;
    sign_ = other.sign_;
    status_ = statusExact;
}

template <std::uint32_t bits>
NLongInt<bits>::NLongInt(std::int32_t value) {
    allocateDigits();
    // The magnitude goes through int64 so INT32_MIN does not overflow: -2^31 becomes int64
    // -2147483648, and 0 minus its uint64 form gives 2147483648.
    assignMagnitude(value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{value})
                              : static_cast<std::uint64_t>(value),
                    value < 0 ? signNegative : signPositive);
}

template <std::uint32_t bits>
NLongInt<bits>::NLongInt(const NOctetString& octets, bool bigEndian) {
    // Empty input leaves the value zero with sign zero.
    allocateDigits();
    const std::size_t n = octets.size();
    if (n == 0) return;
    auto octet = [&](std::size_t i) { return bigEndian ? octets[n - 1 - i] : octets[i]; };  // i-th least significant
    // The sign is the top bit of the most significant octet; for example the single octet 0xFF
    // reads as -1, and 0x00 0x80 in big-endian order as +128.
    const bool negative = (octet(n - 1) & 0x80) != 0;

    // The magnitude's octets, least significant first; for a negative input the two's
    // complement, whose carry runs up through the zero octets at the bottom. They gather in
    // a bit buffer that hands out one digit per W bits; bits beyond the cells are dropped.
    cell_type* d = digits.get();
    // The bit index where the top cell begins; for example, with W = 27 and capacity 10 it is 243.
    const std::uint64_t topCellStart = std::uint64_t{capacity - 1} * digitWidth;
    std::uint64_t magnitudeBits = 0;  // up to the highest set bit seen
    cell_type buffer = 0;
    unsigned have = 0;
    std::uint32_t cell = 0;
    unsigned carry = negative ? 1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned m = octet(i);
        if (negative) {
            // Invert and add the carry; the carry goes on only past octets that were 0x00 (0xFF +
            // 1 = 0x100), so 0xFF alone becomes magnitude 1 and 0x00 0xFF becomes 0x01 0x00.
            m = (~m & 0xFFu) + carry;
            carry = m >> 8;
            m &= 0xFFu;
        }
        // One more than the highest set magnitude bit so far, since octet i covers bits 8i to 8i +
        // 7.
        if (m != 0) magnitudeBits = std::uint64_t{i} * 8 + static_cast<unsigned>(std::bit_width(m));
        // Once every cell is filled the loop keeps reading only to learn whether higher octets
        // still carry magnitude bits, and stops early once the top cell is known to be reached.
        if (cell == capacity) {
            if (magnitudeBits > topCellStart) break;  // nothing further changes the result
            continue;
        }
        // Bits are collected least significant first. `have` stays below W before each octet is
        // added, so the buffer never holds more than W + 8 bits.
        buffer |= cell_type{m} << have;
        have += 8;
        // A full digit is emitted as soon as W bits are ready; the rest stay in the buffer for the
        // next cell.
        if (have >= digitWidth) {
            d[cell++] = buffer & mask;
            buffer >>= digitWidth;
            have -= digitWidth;
        }
    }
    // The bits left in the buffer form a last, partial cell if there is room.
    if (have != 0 && cell < capacity) d[cell++] = buffer;
    const bool reachesTopCell = magnitudeBits > topCellStart;
    used = cells::usedLength(d, cell);
    sign_ = negative ? signNegative : signPositive;
    if (reachesTopCell) {
        // The test is on cells, not bits: any magnitude that reaches the top cell reports.
        status_ = negative ? statusNegativeOverflow : statusOverflow;
        // Clipping keeps only topBits bits of the top cell and recounts `used` if that cell
        // becomes zero.
        clipTop();
    }
    // An all-zero input, or one cut to zero, reads as zero so that later divisions and comparisons
    // see signZero.
    if (used == 0) sign_ = signZero;
}

// Every cell starts at zero: the value 0, used 0, sign zero, status exact.
template <std::uint32_t bits>
void NLongInt<bits>::allocateDigits() {
    // make_unique for an array value-initialises it, which is what makes every cell zero; each
    // value owns its own array.
    digits = std::make_unique<cell_type[]>(capacity);
}

template <std::uint32_t bits>
std::uint32_t NLongInt<bits>::bitLength() const noexcept {
    // Only the used cells are scanned; for example, with W = 27 and cells {x, 5}, the answer is 27
    // + 3 = 30.
    return Digits::significantBits(digits.get(), used, digitWidth);
}

template <std::uint32_t bits>
void NLongInt<bits>::setZero() noexcept {
    cells::zero(digits.get(), used);  // the cells above `used` are zero already
    used = 0;
    sign_ = signZero;
    // Zeroing also resets the status, so a cleared overflow no longer shows.
    status_ = statusExact;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::countUsedDigits(const cell_type* cells, std::uint32_t n) noexcept {
    // allDigits is a sentinel that means the whole capacity, not a real cell count.
    return cells::usedLength(cells, n == allDigits ? capacity : n);
}

template <std::uint32_t bits>
void NLongInt<bits>::normalize(std::uint32_t n) noexcept {
    used = Digits::countUsedDigits(digits.get(), n);
    // Only a zero result changes the sign; a non-zero length leaves the sign as the caller set it.
    if (used == 0) sign_ = signZero;
}

template <std::uint32_t bits>
void NLongInt<bits>::clipTop() noexcept {
    // Masking the top cell drops the bits at or above topBits that did not fit the capacity.
    cell_type& top = digits[capacity - 1];
    top &= topMask;
    // A recount is needed only when the top cell was the last used one; if `used` was shorter, the
    // top cell was already zero.
    if (used == capacity && top == 0) {
        // Clearing the top cell can leave less, or nothing: recount so that the value stays
        // consistent (a zero must read as zero, or a later division by it divides by zero).
        normalize(capacity);
    }
}

template <std::uint32_t bits>
void NLongInt<bits>::checkOverflow() noexcept {
    // Only the top cell is tested, because every other cell is kept below 2^W. The flag is ORed
    // in, so an overflow reported earlier in the operation survives.
    if ((digits[capacity - 1] >> topBits) != 0) {
        status_ = static_cast<status_type>(status_ | statusOverflow);
        clipTop();
    }
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::propagateCarries(cell_type* cells, bool& overflow, std::uint32_t n) noexcept {
    // allDigits stands for the whole capacity, and zero cells have nothing to settle.
    if (n == allDigits) n = capacity;
    if (n == 0) return 0;
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        // Cells may hold more than W bits after in-cell work; for example, with W = 27 a cell
        // holding 2^27 + 5 keeps 5 and passes 1 to the next cell.
        cells[i + 1] += cells[i] >> digitWidth;
        cells[i] &= mask;
    }
    // No cell exists above the last one, so its carry is lost and only the flag records it.
    if ((cells[n - 1] >> digitWidth) != 0) {
        cells[n - 1] &= mask;
        overflow = true;
    }
    return cells::usedLength(cells, n);
}

template <std::uint32_t bits>
void NLongInt<bits>::renormalize(std::uint32_t n) noexcept {
    bool overflow = false;
    used = Digits::propagateCarries(digits.get(), overflow, n);
    // The status is replaced, not combined, so any earlier overflow flag is lost here.
    status_ = overflow ? statusOverflow : statusExact;
    if (used == 0) {
        sign_ = signZero;
    } else if (sign_ == signZero) {
        // A non-zero result needs a real sign; a zero sign would make the value read as zero.
        sign_ = signPositive;
    }
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::significantBits(const cell_type* cells, std::uint32_t n, std::uint32_t w) noexcept {
    // A width of 64 is special-cased because shifting 1 by 64 is undefined. For example, with w =
    // 27 and cells {5, 3} the top non-zero cell gives 27 + bit_width(3) = 29.
    const cell_type wMask = w >= 64 ? ~cell_type{0} : (cell_type{1} << w) - 1;
    for (std::uint32_t i = n; i-- > 0;) {
        const cell_type v = cells[i] & wMask;
        if (v != 0) return i * w + static_cast<std::uint32_t>(std::bit_width(v));
    }
    return 0;
}

template <std::uint32_t bits>
void NLongInt<bits>::assignMagnitude(std::uint64_t magnitude, sign_type sign) noexcept {
    // The old cells are cleared first because the new magnitude may need fewer cells than the old
    // value used.
    cells::zero(digits.get(), used);
    std::uint32_t i = 0;
    // The 64-bit magnitude is split into W-bit digits from the bottom; zero writes no cell and
    // gives used 0.
    for (; magnitude != 0; ++i, magnitude >>= digitWidth) digits[i] = magnitude & mask;
    used = i;
    sign_ = used == 0 ? signZero : sign;
    status_ = statusExact;
}

template <std::uint32_t bits>
void NLongInt<bits>::storeCells(const cell_type* cells, std::uint32_t len) noexcept {
    // Cells above max(used, len) are zero already, so only those between len and the old `used`
    // need clearing.
    cells::copy(digits.get(), cells, len);
    if (used > len) cells::zero(digits.get() + len, used - len);
    used = len;
}

template <std::uint32_t bits>
void NLongInt<bits>::assignCells(const cell_type* source, std::uint32_t n, std::uint32_t width, sign_type sign) {
    // The old length is kept so that cells of the old value above the newly written ones can be
    // cleared afterwards.
    const std::uint32_t oldUsed = used;
    std::uint32_t written;
    if (width == digitWidth) {
        // Digits of the same width copy straight across; source cells beyond the capacity are
        // dropped.
        written = std::min(n, capacity);
        cells::copy(digits.get(), source, written);
    } else {
        // Re-cut the bit string, least significant first; bits beyond the capacity are lost.
        const cell_type sourceMask = (cell_type{1} << width) - 1;
        const std::uint64_t total = std::uint64_t{n} * width;
        // The digit count is the source bit length rounded up to whole W-bit cells; for example, 2
        // cells of 23 bits are 46 bits and give 2 cells of 27 bits.
        written = static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, (total + digitWidth - 1) / digitWidth));
        cell_type buffer = 0;
        std::uint32_t have = 0;
        std::uint32_t next = 0;
        for (std::uint32_t i = 0; i < written; ++i) {
            // The buffer is refilled until a full digit is ready or the source runs out; `have` is
            // below W before each fill, so the buffer stays within 64 bits for the widths used
            // here.
            while (have < digitWidth && next < n) {
                buffer |= (source[next++] & sourceMask) << have;
                have += width;
            }
            digits[i] = buffer & mask;
            buffer >>= digitWidth;
            // Once the source runs dry, `have` may count more bits than remain, so it is clamped
            // at zero instead of going below.
            have = have > digitWidth ? have - digitWidth : 0;
        }
    }
    // Cells the old value held above the new ones would otherwise break the zero-above-used
    // invariant.
    if (oldUsed > written) cells::zero(digits.get() + written, oldUsed - written);
    used = cells::usedLength(digits.get(), written);
    sign_ = sign;
    status_ = statusExact;
    // Bits above the capacity are dropped, but the status stays statusExact as the header promises
    // for conversions.
    clipTop();
    if (used == 0) sign_ = signZero;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator=(const NLongInt& other) {
    // Self-assignment returns at once and leaves the status as it was.
    if (&other == this) return *this;
    storeCells(other.digits.get(), other.used);
    sign_ = other.sign_;
    status_ = statusExact;
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator=(std::int32_t value) {
    assignMagnitude(value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{value})
                              : static_cast<std::uint64_t>(value),
                    value < 0 ? signNegative : signPositive);
    return *this;
}

template <std::uint32_t bits>
NOctetString NLongInt<bits>::toOctets(std::uint32_t length, bool bigEndian) const {
    // Zero is all zero octets: `length` of them, or a single one for the shortest form.
    if (sign_ == signZero) return NOctetString(length == 0 ? 1 : length, 0);
    // For the shortest form, used * W / 8 + 1 octets hold every magnitude bit plus at least one
    // sign bit; for example, used 1 and W 27 gives 4 octets, 32 bits for a 27-bit magnitude.
    const std::size_t total = length != 0 ? length : std::size_t{used} * digitWidth / 8 + 1;
    NOctetString out(total, 0);
    // The magnitude's octets, least significant first.
    cell_type buffer = 0;
    std::uint32_t have = 0;
    std::uint32_t next = 0;
    // Octets are filled only while magnitude bits remain; when `length` is too small, the high
    // octets are not produced, which leaves the low-order octets.
    for (std::size_t i = 0; i < total && (have > 0 || next < used); ++i) {
        while (have < 8 && next < used) {
            buffer |= digits[next++] << have;
            have += digitWidth;
        }
        out[i] = static_cast<std::uint8_t>(buffer);
        buffer >>= 8;
        have = have > 8 ? have - 8 : 0;
    }
    const bool negative = sign_ < signZero;
    // Two's complement over the whole buffer: invert each octet and add one, carrying upward;
    // magnitude 1 in 4 octets becomes FF FF FF FF.
    if (negative) {
        unsigned carry = 1;
        for (auto& o : out) {
            const unsigned v = (~unsigned{o} & 0xFFu) + carry;
            o = static_cast<std::uint8_t>(v);
            carry = v >> 8;
        }
    }
    std::size_t size = total;
    if (length == 0) {
        // Shortest two's complement form: no redundant sign octet at the top.
        const std::uint8_t filler = negative ? 0xFF : 0x00;
        while (size >= 2 && out[size - 1] == filler && ((out[size - 2] & 0x80) != 0) == negative) --size;
        out.resize(size);
    }
    // Octets were built least significant first, so big-endian output is the reverse.
    if (bigEndian) std::reverse(out.begin(), out.end());
    return out;
}

// ---- Repacking and two's complement

template <std::uint32_t bits>
void NLongIntDigits<bits>::repackDigits(cell_type* targetDigits, std::uint32_t targetCount, std::uint32_t targetWidth,
                                        const cell_type* sourceDigits, std::uint32_t sourceCount,
                                        std::uint32_t sourceWidth) {
    if (targetDigits == nullptr || sourceDigits == nullptr) longint_detail::throwZeroPointer();
    // Widths of 1 to 64 are accepted; a 64-bit width takes the masks below.
    if (sourceWidth == 0 || sourceWidth > 64 || targetWidth == 0 || targetWidth > 64) longint_detail::throwInvalidValue();
    if (targetCount == 0) return;
    // An empty source repacks to an all-zero target.
    if (sourceCount == 0) {
        cells::zero(targetDigits, targetCount);
        return;
    }
    if (sourceWidth == targetWidth) {
        cells::copy(targetDigits, sourceDigits, std::min(sourceCount, targetCount));
        // Target cells beyond the source are cleared so that the whole target holds the value.
        if (targetCount > sourceCount) cells::zero(targetDigits + sourceCount, targetCount - sourceCount);
        return;
    }
    const cell_type sourceMask = sourceWidth == 64 ? ~cell_type{0} : (cell_type{1} << sourceWidth) - 1;
    const cell_type targetMask = targetWidth == 64 ? ~cell_type{0} : (cell_type{1} << targetWidth) - 1;
    // Each target cell is gathered from its own bit position. Widening runs upwards and
    // narrowing downwards, so that in place no source cell is overwritten before its last use.
    auto gather = [&](std::uint32_t i) {
        // Target cell i starts at bit i * targetWidth, found in source cell start / sourceWidth at
        // the remainder's offset. For example, source width 8 and target width 27 give cell 1
        // starting at bit 3 of source cell 3.
        const std::uint64_t start = std::uint64_t{i} * targetWidth;
        std::uint64_t k = start / sourceWidth;
        unsigned offset = static_cast<unsigned>(start % sourceWidth);
        cell_type value = 0;
        unsigned got = 0;
        // Bits are gathered until a full target digit is collected or the source ends; the surplus
        // from the last source cell is masked off on return.
        while (got < targetWidth && k < sourceCount) {
            value |= ((sourceDigits[k] & sourceMask) >> offset) << got;
            got += sourceWidth - offset;
            offset = 0;
            ++k;
        }
        return value & targetMask;
    };
    if (targetWidth > sourceWidth) {
        for (std::uint32_t i = 0; i < targetCount; ++i) targetDigits[i] = gather(i);
    } else {
        for (std::uint32_t i = targetCount; i-- > 0;) targetDigits[i] = gather(i);
    }
}

template <std::uint32_t bits>
void NLongIntDigits<bits>::negateDigits(cell_type* cellsToNegate, std::uint32_t count, std::uint32_t width) {
    if (cellsToNegate == nullptr) longint_detail::throwZeroPointer();
    if (width == 0 || width >= 64) longint_detail::throwInvalidValue();
    // Negation modulo 2^(count * width): each cell is inverted and the carry from the +1 is passed
    // up. For example, with width 4, the cells {0, 1} (value 16) become {0, F}, which is 240 = 256
    // - 16.
    const cell_type wMask = (cell_type{1} << width) - 1;
    cell_type carry = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const cell_type v = (~cellsToNegate[i] & wMask) + carry;
        cellsToNegate[i] = v & wMask;
        carry = v >> width;
    }
}

// ---- Comparison, addition and subtraction

template <std::uint32_t bits>
int NLongIntDigits<bits>::compareDigits(const cell_type* a, std::uint32_t lenA, const cell_type* b,
                                        std::uint32_t lenB) {
    // Null operands throw before any comparison.
    if (a == nullptr || b == nullptr) longint_detail::throwZeroPointer();
    return cells::compare(a, lenA, b, lenB);
}

template <std::uint32_t bits>
int NLongInt<bits>::compare(const NLongInt& x, const NLongInt& y) noexcept {
    // `side` maps a sign to -1, 0 or 1 so that signs can be compared as numbers.
    auto side = [](sign_type s) { return s < signZero ? -1 : (s > signZero ? 1 : 0); };
    // A NaN on the left compares equal to anything; a NaN on the right is ranked like zero against
    // the left sign.
    if (x.sign_ == signNaN) return 0;
    if (y.sign_ == signNaN) return side(x.sign_);
    const int sx = side(x.sign_);
    const int sy = side(y.sign_);
    if (sx != sy) return sx < sy ? -1 : 1;
    if (sx == 0) return 0;
    const int c = cells::compare(x.digits.get(), x.used, y.digits.get(), y.used);
    // Between two negatives the larger magnitude is the smaller value, so the magnitude order is
    // flipped; for example, -5 against -3 gives c = 1 and returns -1.
    return sx > 0 ? c : -c;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::addDigits(cell_type* target, std::uint32_t cap, bool& overflow, const cell_type* a,
                                              std::uint32_t lenA, const cell_type* b, std::uint32_t lenB) {
    // The longer operand goes first, as addMagnitude also arranges before calling the add routine.
    if (lenA < lenB) {
        std::swap(a, b);
        std::swap(lenA, lenB);
    }
    const cell_type carry = cells::Digits<digitWidth>::add(target, a, lenA, b, lenB);
    // The carry goes into the next cell when there is room, and the rest of the target is cleared;
    // at the capacity, a non-zero carry is lost and raises the flag.
    if (lenA < cap) {
        target[lenA] = carry;
        cells::zero(target + lenA + 1, cap - lenA - 1);
    } else if (carry != 0) {
        overflow = true;
    }
    return cells::usedLength(target, std::min(cap, lenA + 1));
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::subtractDigits(cell_type* target, std::uint32_t cap, std::uint32_t fallback,
                                                   bool* done, const cell_type* a, std::uint32_t lenA,
                                                   const cell_type* b, std::uint32_t lenB, bool skipCompare) {
    // With skipCompare the operands count as A > B, so even equal values are subtracted rather
    // than zeroed.
    const int c = skipCompare ? 1 : compareDigits(a, lenA, b, lenB);
    if (c < 0) {
        if (done != nullptr) *done = false;
        // The target is left untouched when A < B, and the caller's fallback length is returned.
        return fallback;
    }
    if (done != nullptr) *done = true;
    if (c == 0) {
        cells::zero(target, cap);
        return 0;
    }
    lenB = cells::usedLength(b, lenB);
    // The first operand is given at least the second's length so that the subtraction routine sees
    // them in that order.
    lenA = std::max(lenA, lenB);
    cells::Digits<digitWidth>::sub(target, a, lenA, b, lenB);
    // The cells above the difference are cleared so that all `cap` cells hold the result.
    if (cap > lenA) cells::zero(target + lenA, cap - lenA);
    return cells::usedLength(target, lenA);
}

template <std::uint32_t bits>
void NLongInt<bits>::addMagnitude(const cell_type* b, std::uint32_t lenB, sign_type sign) {
    // |this| + |b| in place: at most one cell more than the longer operand.
    std::uint32_t lenA = used;
    const cell_type* a = digits.get();
    // The sum has at most one cell more than the longer operand, which is why the carry needs just
    // one cell.
    const std::uint32_t longer = std::max(lenA, lenB);
    cell_type carry;
    // The add runs in place into `digits`, with the longer operand first; cells of this value
    // above `used` are zero, so a longer b reads correctly.
    if (lenA >= lenB) {
        carry = cells::Digits<digitWidth>::add(digits.get(), a, lenA, b, lenB);
    } else {
        carry = cells::Digits<digitWidth>::add(digits.get(), b, lenB, a, lenA);
    }
    bool overflow = false;
    // The carry goes into the next cell if it exists; otherwise it leaves the capacity and is
    // reported. Bits above topBits inside the top cell are left for checkOverflow.
    if (longer < capacity) {
        digits[longer] = carry;
        used = carry != 0 ? longer + 1 : cells::usedLength(digits.get(), longer);
    } else {
        overflow = carry != 0;
        used = cells::usedLength(digits.get(), capacity);
    }
    // The caller decides the sign of a sum; only a zero sum overrides it.
    sign_ = used == 0 ? signZero : sign;
    status_ = overflow ? statusOverflow : statusExact;
}

template <std::uint32_t bits>
void NLongInt<bits>::subtractMagnitude(const cell_type* b, std::uint32_t lenB) {
    // |this| - |b| when |this| >= |b|, else |b| - |this| with the sign flipped.
    const std::uint32_t lenA = used;
    // The smaller magnitude is subtracted from the larger one so that the digit routine never
    // borrows below zero.
    const int c = cells::compare(digits.get(), lenA, b, lenB);
    if (c >= 0) {
        // When |this| >= |b|, b has no more used cells than this value, so lenB is capped at lenA.
        cells::Digits<digitWidth>::sub(digits.get(), digits.get(), lenA, b, std::min(lenB, lenA));
        used = cells::usedLength(digits.get(), lenA);
    } else {
        // Otherwise b - this is written over this value and the sign flips; for example, +3 minus
        // magnitude 5 gives -2.
        lenB = cells::usedLength(b, lenB);
        cells::Digits<digitWidth>::sub(digits.get(), b, lenB, digits.get(), lenA);
        used = cells::usedLength(digits.get(), lenB);
        sign_ = negatedSign(sign_);
    }
    if (used == 0) sign_ = signZero;
    // A difference of magnitudes never exceeds the larger one, so it cannot overflow.
    status_ = statusExact;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator+=(const NLongInt& other) {
    // x += x doubles by a one-bit shift, so no operand is read while it is being overwritten; the
    // span leaves one cell for the carry.
    if (&other == this) {
        bool overflow = false;
        const std::uint32_t span = std::min(capacity, used + 1);
        used = Digits::shiftLeftDigits(digits.get(), span, overflow, digits.get(), used, 1);
        if (used == 0) sign_ = signZero;
        status_ = overflow ? statusOverflow : statusExact;
    } else {
        const sign_type p = productSign(sign_, other.sign_);
        // A negative productSign, which covers operands of opposite signs, makes the magnitudes
        // subtract; otherwise they add, and a zero left side takes the right side's sign.
        if (p == signNegative) {
            subtractMagnitude(other.digits.get(), other.used);
        } else {
            addMagnitude(other.digits.get(), other.used, sign_ == signZero ? other.sign_ : sign_);
        }
    }
    // The add and shift paths report only carries out of the last cell; this catches bits above
    // topBits inside the top cell.
    checkOverflow();
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator-=(const NLongInt& other) {
    if (&other == this) {
        // x - x is zero exactly, whatever x is.
        setZero();
        return *this;
    }
    const sign_type p = productSign(sign_, other.sign_);
    // With a positive productSign the magnitudes subtract; otherwise they add under this sign, or
    // under the right side's negated sign when this is zero. For example, 0 - 5 gives -5.
    if (p == signPositive) {
        subtractMagnitude(other.digits.get(), other.used);
    } else {
        addMagnitude(other.digits.get(), other.used, sign_ == signZero ? negatedSign(other.sign_) : sign_);
    }
    checkOverflow();
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator++() {
    static constexpr cell_type one = 1;
    if (sign_ < signZero) {
        // For a negative value, adding one shrinks the magnitude: -1 becomes 0 and -6 becomes -5.
        if (used != 0) subtractMagnitude(&one, 1);
        sign_ = used == 0 ? signZero : signNegative;
        status_ = statusExact;
    } else {
        // Zero and positive values grow in magnitude: 0 becomes +1.
        addMagnitude(&one, 1, signPositive);
    }
    checkOverflow();
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator--() {
    static constexpr cell_type one = 1;
    if (sign_ == signPositive) {
        // A positive value shrinks in magnitude; +1 becomes 0, which subtractMagnitude marks as
        // signZero.
        subtractMagnitude(&one, 1);
        status_ = statusExact;
    } else {
        // Zero and negative values grow in magnitude under a negative sign: 0 becomes -1 and -5
        // becomes -6.
        addMagnitude(&one, 1, signNegative);
    }
    checkOverflow();
    return *this;
}

// ---- Multiplication

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::multiplyDigits(cell_type* target, std::uint32_t cap, bool& overflow,
                                                   const cell_type* a, std::uint32_t lenA, const cell_type* b,
                                                   std::uint32_t lenB) {
    // Karatsuba is used only when both operands reach karatsubaThreshold cells; a single short
    // operand keeps the schoolbook method.
    if (lenA >= karatsubaThreshold && lenB >= karatsubaThreshold) {
        return multiplyKaratsuba(target, cap, overflow, a, lenA, b, lenB);
    }
    // A zero-length operand gives zero, with the whole target cleared.
    if (lenA != 0 && lenB != 0) return multiplySchoolbook(target, cap, overflow, a, lenA, b, lenB);
    cells::zero(target, cap);
    return 0;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::multiplySchoolbook(cell_type* target, std::uint32_t cap, bool& overflow,
                                                       const cell_type* a, std::uint32_t lenA, const cell_type* b,
                                                       std::uint32_t lenB) {
    if (lenA == 0 || lenB == 0) {
        cells::zero(target, cap);
        return 0;
    }
    // The full product of lenA + lenB cells is built in scratch, so the target may alias an
    // operand.
    const std::uint32_t full = lenA + lenB;
    cells::ScratchFrame frame(full);
    cells::Digits<digitWidth>::mulSchoolbook(frame.data(), a, lenA, b, lenB);
    const std::uint32_t kept = std::min(full, cap);
    // The flag is raised only when a non-zero product cell lies above the kept part; zero high
    // cells do not count.
    if (cells::usedLength(frame.data(), full) > kept) overflow = true;
    cells::copy(target, frame.data(), kept);
    cells::zero(target + kept, cap - kept);
    return cells::usedLength(target, kept);
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::multiplyKaratsuba(cell_type* target, std::uint32_t cap, bool& overflow,
                                                      const cell_type* a, std::uint32_t lenA, const cell_type* b,
                                                      std::uint32_t lenB) {
    // An empty operand returns 0 without writing the target.
    if (lenA == 0 || lenB == 0) return 0;
    const std::uint32_t full = lenA + lenB;
    cells::ScratchFrame frame(full);
    cells::Digits<digitWidth>::mulKaratsuba(frame.data(), a, lenA, b, lenB);
    std::uint32_t len = cells::usedLength(frame.data(), full);
    // A product that fits writes only its own cells; target cells above it keep whatever they
    // held.
    if (len <= cap) {
        cells::copy(target, frame.data(), len);
        return len;
    }
    overflow = true;
    cells::copy(target, frame.data(), cap);
    return cells::usedLength(target, cap);
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator*=(const NLongInt& other) {
    // A zero factor clears the value and its status.
    const sign_type p = productSign(sign_, other.sign_);
    if (p == signZero) {
        setZero();
        return *this;
    }
    // The product goes into scratch first, so x *= x reads its operand intact.
    const std::uint32_t full = used + other.used;
    cells::ScratchFrame frame(full);
    cells::Digits<digitWidth>::mul(frame.data(), digits.get(), used, other.digits.get(), other.used);
    std::uint32_t len = cells::usedLength(frame.data(), full);
    // A product longer than the capacity keeps its low cells; for example, 12 product cells with
    // capacity 10 keep 10 and report statusOverflow.
    const bool overflow = len > capacity;
    if (overflow) len = cells::usedLength(frame.data(), capacity);
    storeCells(frame.data(), len);
    sign_ = used == 0 ? signZero : p;
    status_ = overflow ? statusOverflow : statusExact;
    // Bits above topBits inside the kept top cell are removed here.
    checkOverflow();
    return *this;
}

// ---- Shifts, bitwise operations and bit tests

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::shiftLeftDigits(cell_type* target, std::uint32_t targetCount, bool& overflow,
                                                    const cell_type* source, std::uint32_t sourceCount,
                                                    std::int32_t n) {
    // A zero source shifts to zero.
    if (sourceCount == 0) {
        cells::zero(target, targetCount);
        return 0;
    }
    // A negative count shifts the other way; oppositeCount handles INT32_MIN.
    if (n < 0) return shiftRightDigits(target, targetCount, overflow, source, sourceCount, longint_detail::oppositeCount(n));
    if (n == 0) {
        if (target != source) {
            cells::copy(target, source, sourceCount);
            cells::zero(target + sourceCount, targetCount - sourceCount);
        }
        return cells::usedLength(target, sourceCount);
    }
    // The count splits into whole cells and bits; for example, with W = 27, n = 30 gives q = 1 and
    // r = 3.
    const std::uint32_t q = static_cast<std::uint32_t>(n) / digitWidth;
    const std::uint32_t r = static_cast<std::uint32_t>(n) % digitWidth;
    // Every digit moves past the target, so the target is cleared and the flag is raised.
    if (q >= targetCount) {
        cells::zero(target, targetCount);
        overflow = true;
        return 0;
    }
    if (q != 0 || target != source) {
        // The target's top is cleared before the copy; if the moved cells overrun the target, the
        // cells above it are lost and the flag is raised.
        if (std::uint64_t{sourceCount} + q <= targetCount) {
            cells::zero(target + q + sourceCount, targetCount - q - sourceCount);
            cells::copy(target + q, source, sourceCount);
        } else {
            cells::copy(target + q, source, targetCount - q);
            overflow = true;
        }
        // The q vacated low cells become zero.
        cells::zero(target, q);
    }
    const std::uint32_t span = std::min<std::uint32_t>(targetCount - q, sourceCount);
    if (r == 0) {
        const std::uint32_t k = cells::usedLength(target + q, span);
        return k == 0 ? 0 : q + k;
    }
    // Shift within the spare bits of each cell, then settle the carries once.
    for (std::uint32_t i = q + span; i-- > q;) target[i] <<= r;
    // The carry pass covers one cell above the source so that bits shifted out of its top cell
    // land there, up to the target's end; a carry past that end raises the flag.
    const std::uint32_t k = propagateCarries(target + q, overflow, std::min(targetCount - q, sourceCount + 1));
    return k == 0 ? 0 : q + k;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::shiftRightDigits(cell_type* target, std::uint32_t targetCount, bool& overflow,
                                                     const cell_type* source, std::uint32_t sourceCount,
                                                     std::int32_t n) {
    if (sourceCount == 0) {
        cells::zero(target, targetCount);
        return 0;
    }
    if (n < 0) return shiftLeftDigits(target, targetCount, overflow, source, sourceCount, longint_detail::oppositeCount(n));
    if (n == 0) return shiftLeftDigits(target, targetCount, overflow, source, sourceCount, 0);
    const std::uint32_t q = static_cast<std::uint32_t>(n) / digitWidth;
    const std::uint32_t r = static_cast<std::uint32_t>(n) % digitWidth;
    // Every cell is shifted out, which gives zero. Right shifts drop only low bits, so the flag is
    // never raised.
    if (q >= sourceCount) {
        cells::zero(target, targetCount);
        return 0;
    }
    const std::uint32_t kept = sourceCount - q;
    // The kept cells move down by q, and the freed cells above them are cleared.
    if (q != 0 || target != source) {
        cells::copy(target, source + q, kept);
        cells::zero(target + kept, targetCount - kept);
    }
    if (r != 0) cells::Digits<digitWidth>::shiftRightBits(target, target, kept, r);
    // The result fits in the kept cells.
    return cells::usedLength(target, kept);
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator<<=(std::int32_t n) {
    // Negative counts go to the right shift.
    if (n < 0) return *this >>= longint_detail::oppositeCount(n);
    bool overflow = false;
    // Cells above the old value and above the shifted one are zero already: work only over
    // the span the result can reach.
    const std::uint64_t reach = std::uint64_t{used} + static_cast<std::uint32_t>(n) / digitWidth + 1;
    const auto span = static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, reach));
    // The cells between `used` and the span are zero by the invariant, which the in-place shift
    // requires.
    used = Digits::shiftLeftDigits(digits.get(), span, overflow, digits.get(), used, n);
    if (used == 0) sign_ = signZero;
    status_ = overflow ? statusOverflow : statusExact;
    checkOverflow();
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator>>=(std::int32_t n) {
    if (n < 0) return *this <<= longint_detail::oppositeCount(n);
    bool overflow = false;
    // A right shift never lengthens the value, so `used` serves as both source and target length;
    // the status comes out exact.
    used = Digits::shiftRightDigits(digits.get(), used, overflow, digits.get(), used, n);
    if (used == 0) sign_ = signZero;
    status_ = overflow ? statusOverflow : statusExact;
    checkOverflow();
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits> NLongInt<bits>::operator<<(std::int32_t n) const {
    NLongInt result(*this);
    result <<= n;
    // The returned copy reads statusExact even when bits were shifted out; only the compound
    // operators report overflow.
    result.status_ = statusExact;
    return result;
}

template <std::uint32_t bits>
NLongInt<bits> NLongInt<bits>::operator>>(std::int32_t n) const {
    NLongInt result(*this);
    result >>= n;
    result.status_ = statusExact;
    return result;
}

template <std::uint32_t bits>
void NLongInt<bits>::bitwise(const NLongInt& other, bool isOr) {
    // x | x and x & x equal x, so nothing changes, including the status.
    if (&other == this) return;
    if (sign_ >= signZero && other.sign_ >= signZero) {
        // Two non-negative operands: the combination of the magnitudes, never negative.
        if (isOr) {
            // For OR, the common cells combine and the longer operand's extra cells are copied
            // over.
            const std::uint32_t n = std::min(used, other.used);
            for (std::uint32_t i = 0; i < n; ++i) digits[i] |= other.digits[i];
            if (other.used > used) cells::copy(digits.get() + used, other.digits.get() + used, other.used - used);
            used = std::max(used, other.used);
        } else {
            // For AND, cells above the shorter operand become zero and the length is recounted.
            const std::uint32_t n = std::min(used, other.used);
            for (std::uint32_t i = 0; i < n; ++i) digits[i] &= other.digits[i];
            cells::zero(digits.get() + n, used - n);
            used = cells::usedLength(digits.get(), n);
        }
        sign_ = used == 0 ? signZero : signPositive;
        status_ = statusExact;
        return;
    }
    // A negative operand takes part as its two's complement over the whole capacity.
    cells::ScratchFrame frame(capacity);
    cell_type* scratch = frame.data();
    // All capacity cells of the other operand are copied, because its zero high cells become ones
    // under negation.
    cells::copy(scratch, other.digits.get(), capacity);
    if (other.sign_ < signZero) Digits::negateDigits(scratch, capacity, digitWidth);
    if (sign_ < signZero) Digits::negateDigits(digits.get(), capacity, digitWidth);
    for (std::uint32_t i = 0; i < capacity; ++i) {
        if (isOr) {
            digits[i] |= scratch[i];
        } else {
            digits[i] &= scratch[i];
        }
    }
    // Bit bits - 1 of the combined two's complement decides the sign; for example, -4 & 7 leaves 4
    // with that bit clear, and -1 | 2 leaves all ones, which negate back to -1.
    if (testBit(bits - 1)) {
        Digits::negateDigits(digits.get(), capacity, digitWidth);
        sign_ = signNegative;
    } else {
        sign_ = signPositive;
    }
    // The cells are recounted and the status and sign settled; checkOverflow then clips the top
    // cell as usual.
    renormalize(Digits::allDigits);
    checkOverflow();
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator|=(const NLongInt& other) {
    bitwise(other, true);
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator&=(const NLongInt& other) {
    bitwise(other, false);
    return *this;
}

template <std::uint32_t bits>
bool NLongInt<bits>::testBit(std::uint32_t i) const {
    // Indexes past the capacity throw. The bit is taken from the magnitude; for example, with W =
    // 27, bit 30 is bit 3 of cell 1.
    if (i >= bits) longint_detail::throwInvalidValue();
    return ((digits[i / digitWidth] >> (i % digitWidth)) & 1) != 0;
}

template <std::uint32_t bits>
bool NLongIntDigits<bits>::testDigitBit(std::uint32_t i, const cell_type* cells, std::uint32_t count,
                                        std::uint32_t width) noexcept {
    // Unlike testBit, an index past count * width reads as false instead of throwing.
    if (width == 0 || std::uint64_t{i} >= std::uint64_t{count} * width) return false;
    return ((cells[i / width] >> (i % width)) & 1) != 0;
}

// ---- Division

template <std::uint32_t bits>
typename NLongIntDigits<bits>::cell_type NLongIntDigits<bits>::estimateQuotientDigit(const cell_type* window,
                                                                                     bool extra, const cell_type* b,
                                                                                     std::uint32_t n) noexcept {
    return cells::Digits<digitWidth>::estimateQuotientDigit(window, extra, b, n);
}

template <std::uint32_t bits>
void NLongIntDigits<bits>::divideInto(DivMethod method, std::uint32_t h, cell_type* quotient,
                                      std::uint32_t* quotientLength, cell_type* remainder,
                                      std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                      std::uint32_t lenA, const cell_type* b, std::uint32_t lenB) {
    using D = cells::Digits<digitWidth>;
    // The divisor is trimmed, and a zero one throws before any output is written.
    lenB = cells::usedLength(b, lenB);
    if (lenB == 0) longint_detail::throwDividedByZero();
    const std::uint32_t la = cells::usedLength(a, lenA);
    // A dividend with fewer cells than the divisor gives quotient 0 and itself as the remainder.
    if (la < lenB) {
        if (quotient != nullptr) cells::zero(quotient, cap);
        if (quotientLength != nullptr) *quotientLength = 0;
        if (remainder != nullptr) {
            cells::copy(remainder, a, la);
            cells::zero(remainder + la, cap - la);
        }
        if (remainderLength != nullptr) *remainderLength = la;
        return;
    }
    // The quotient has up to la - lenB + 1 cells and the remainder fits in lenB cells; for
    // example, la 5 and lenB 2 give 4 quotient cells.
    const std::uint32_t lq = la - lenB + 1;
    cells::ScratchFrame frame(std::size_t{lq} + lenB);
    cell_type* q = frame.take(lq);
    cell_type* r = frame.take(lenB);
    // The block size h matters only to the recursive method.
    switch (method) {
        case DivMethod::automatic:
            D::div(q, r, a, la, b, lenB);
            break;
        case DivMethod::schoolbook:
            D::divSchoolbook(q, r, a, la, b, lenB);
            break;
        case DivMethod::recursive:
            D::divRecursive(q, r, a, la, b, lenB, h);
            break;
    }
    if (quotient != nullptr) {
        // A quotient longer than `cap` keeps its low cells, and its reported length counts only
        // those cells.
        const std::uint32_t kept = std::min(lq, cap);
        cells::copy(quotient, q, kept);
        cells::zero(quotient + kept, cap - kept);
    }
    if (quotientLength != nullptr) *quotientLength = cells::usedLength(q, std::min(lq, cap));
    if (remainder != nullptr) {
        // The remainder is below the divisor, so its lenB cells hold it whole.
        const std::uint32_t kept = std::min(lenB, cap);
        cells::copy(remainder, r, kept);
        cells::zero(remainder + kept, cap - kept);
    }
    if (remainderLength != nullptr) *remainderLength = cells::usedLength(r, lenB);
}

template <std::uint32_t bits>
void NLongIntDigits<bits>::divideDigits(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                                        std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                        std::uint32_t lenA, const cell_type* b, std::uint32_t lenB) {
    divideInto(DivMethod::automatic, 0, quotient, quotientLength, remainder, remainderLength, cap, a, lenA, b, lenB);
}

template <std::uint32_t bits>
void NLongIntDigits<bits>::divideSchoolbook(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                                            std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                            std::uint32_t lenA, const cell_type* b, std::uint32_t lenB) {
    divideInto(DivMethod::schoolbook, 0, quotient, quotientLength, remainder, remainderLength, cap, a, lenA, b, lenB);
}

template <std::uint32_t bits>
void NLongIntDigits<bits>::divideRecursive(cell_type* quotient, std::uint32_t* quotientLength, cell_type* remainder,
                                           std::uint32_t* remainderLength, std::uint32_t cap, const cell_type* a,
                                           std::uint32_t lenA, const cell_type* b, std::uint32_t lenB,
                                           std::uint32_t h) {
    const std::uint32_t lb = cells::usedLength(b, lenB);
    const std::uint32_t la = cells::usedLength(a, lenA);
    // Block division needs a dividend of more than two blocks and a divisor of at most two.
    const bool fits = lb != 0 && h != 0 && lb <= 2 * h && la > 2 * h;
    divideInto(fits ? DivMethod::recursive : DivMethod::schoolbook, h, quotient, quotientLength, remainder,
               remainderLength, cap, a, lenA, b, lenB);
}

template <std::uint32_t bits>
void NLongInt<bits>::divide(const NLongInt& divisor, bool wantQuotient) {
    // A zero dividend stays zero, even for a zero divisor, as the header states.
    if (sign_ == signZero) return;
    const sign_type p = productSign(sign_, divisor.sign_);
    const std::uint32_t lb = cells::usedLength(divisor.digits.get(), divisor.used);
    if (lb == 0) longint_detail::throwDividedByZero();
    const std::uint32_t la = used;
    // With fewer dividend cells, |this| < |divisor|: the quotient is 0 and the remainder is this
    // value unchanged, sign included.
    if (la < lb) {
        if (wantQuotient) setZero();
        status_ = statusExact;
        return;
    }
    const std::uint32_t lq = la - lb + 1;
    cells::ScratchFrame frame(std::size_t{lq} + lb);
    cell_type* q = frame.take(lq);
    cell_type* r = frame.take(lb);
    // Only the requested output is computed; the other pointer is null.
    cells::Digits<digitWidth>::div(wantQuotient ? q : nullptr, wantQuotient ? nullptr : r, digits.get(), la,
                                   divisor.digits.get(), lb);
    if (wantQuotient) {
        storeCells(q, cells::usedLength(q, lq));
        // The quotient is truncated toward zero under the product's sign, so -7 / 2 gives -3 and
        // -7 % 2 gives -1, the remainder keeping the dividend's sign.
        sign_ = used == 0 ? signZero : p;
    } else {
        storeCells(r, cells::usedLength(r, lb));
        if (used == 0) sign_ = signZero;  // the remainder keeps the dividend's sign
    }
    // Quotient and remainder never exceed the dividend's magnitude, so they are exact.
    status_ = statusExact;
    checkOverflow();
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator/=(const NLongInt& divisor) {
    divide(divisor, true);
    return *this;
}

template <std::uint32_t bits>
NLongInt<bits>& NLongInt<bits>::operator%=(const NLongInt& divisor) {
    divide(divisor, false);
    return *this;
}

// ---- Modular exponentiation

template <std::uint32_t bits>
bool NLongIntDigits<bits>::powModCells(PowMethod method, cell_type* out, std::uint32_t& length, bool& overflow,
                                       const cell_type* baseCells, std::uint32_t lenBase, const cell_type* exponent,
                                       std::uint32_t lenExp, const cell_type* modulus, std::uint32_t lenMod,
                                       const std::function<bool()>* proceed) {
    // REQUIRES: out has lenMod cells, lenMod is the modulus's used length (non-zero).
    lenExp = cells::usedLength(exponent, lenExp);
    lenBase = cells::usedLength(baseCells, lenBase);
    // Any base to the power 0 gives 1 reduced modulo the modulus, which is 0 when the modulus is
    // 1.
    if (lenExp == 0) {
        // x^0 = 1, reduced.
        const cell_type unit = 1;
        cells::Digits<digitWidth>::div(nullptr, out, &unit, 1, modulus, lenMod);
        length = cells::usedLength(out, lenMod);
        return true;
    }
    // The window-or-binary choice by exponent length applies only to the cut products of
    // DivisionMultiplier.
    const bool window =
        method == PowMethod::window || (method == PowMethod::automatic && lenExp >= slidingWindowThreshold);
    // The Montgomery products are exact, so the order of the products does not change the
    // result: they run the sliding window for every exponent (its size counted for short ones,
    // such as public exponents) unless the binary method is asked for by name; a stepwise power
    // asks `proceed` once per exponent bit either way. The cut products of DivisionMultiplier
    // keep the method chosen by length.
    auto run = [&](auto& multiplier, bool exact) {
        if (exact && (method != PowMethod::binary || proceed != nullptr)) {
            if (proceed != nullptr) {
                return cells::powWindow<digitWidth>(multiplier, out, baseCells, lenBase, exponent, lenExp, *proceed);
            }
            return cells::powWindow<digitWidth>(multiplier, out, baseCells, lenBase, exponent, lenExp,
                                                [] { return true; });
        }
        // A stepwise power always comes with method binary, so on this path `window` is false and
        // it reaches powBinary with `proceed`.
        if (window) {
            cells::powWindow<digitWidth>(multiplier, out, baseCells, lenBase, exponent, lenExp);
            return true;
        }
        if (proceed != nullptr) {
            return cells::powBinary<digitWidth>(multiplier, out, baseCells, lenBase, exponent, lenExp, *proceed);
        }
        cells::powBinary<digitWidth>(multiplier, out, baseCells, lenBase, exponent, lenExp);
        return true;
    };
    // Montgomery products give the same residues as plain ones wherever a plain product of two
    // residues fits the capacity; beyond that only the plain, cut products reproduce the result.
    bool completed;
    // Montgomery needs an odd modulus, read from the parity of cell 0 since the base is a power of
    // two, and at most half the capacity in cells; for example, capacity 10 admits moduli of up to
    // 5 cells.
    if ((modulus[0] & 1) != 0 && 2 * std::uint64_t{lenMod} <= capacity) {
        // The 52-bit multiply-add path pays from two cells on; at one cell its set-up costs as
        // much as it saves.
        if (lenMod >= ifmaMinimumCells && processor::usesFeature(processor::featureAvx512Ifma) &&
            cells::IfmaMontgomeryMultiplier<digitWidth>::fits(modulus, lenMod)) {
            cells::IfmaMontgomeryMultiplier<digitWidth> multiplier(modulus, lenMod);
            completed = run(multiplier, true);
#if defined(QUORVEL_LIMB64_MONTGOMERY)
        } else if (lenMod >= limb64MinimumCells) {
            // Elsewhere (no multiply-add instructions, or a modulus longer than they take),
            // 64-bit limbs through the processor's widening multiply beat the 24-bit digits
            // from two cells on.
            cells::Limb64MontgomeryMultiplier<digitWidth> multiplier(modulus, lenMod);
            completed = run(multiplier, true);
#endif
        } else {
            cells::MontgomeryMultiplier<digitWidth> multiplier(modulus, lenMod);
            completed = run(multiplier, true);
        }
    } else {
        // The division-based multiplier receives the capacity and raises the overflow flag when a
        // product of residues does not fit it.
        cells::DivisionMultiplier<digitWidth> multiplier(modulus, lenMod, capacity, overflow);
        completed = run(multiplier, false);
    }
    // The result lies in the modulus's lenMod cells; its used length is returned through `length`.
    length = cells::usedLength(out, lenMod);
    return completed;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::powModTarget(PowMethod method, cell_type* target, std::uint32_t cap, bool& overflow,
                                                 const cell_type* baseCells, std::uint32_t lenBase,
                                                 const cell_type* exponent, std::uint32_t lenExp,
                                                 const cell_type* modulus, std::uint32_t lenMod) {
    lenMod = cells::usedLength(modulus, lenMod);
    // A zero modulus throws before any scratch is taken.
    if (lenMod == 0) longint_detail::throwDividedByZero();
    cells::ScratchFrame frame(lenMod);
    std::uint32_t len = 0;
    // Without a proceed callback, the completion result is not consulted.
    powModCells(method, frame.data(), len, overflow, baseCells, lenBase, exponent, lenExp, modulus, lenMod, nullptr);
    // The residue is cut to the target's capacity, and the rest of the target is cleared.
    const std::uint32_t kept = std::min(len, cap);
    cells::copy(target, frame.data(), kept);
    cells::zero(target + kept, cap - kept);
    return kept;
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::powModWindow(cell_type* target, std::uint32_t cap, bool& overflow,
                                                 const cell_type* baseCells, std::uint32_t lenBase,
                                                 const cell_type* exponent, std::uint32_t lenExp,
                                                 const cell_type* modulus, std::uint32_t lenMod) {
    return powModTarget(PowMethod::window, target, cap, overflow, baseCells, lenBase, exponent, lenExp, modulus,
                        lenMod);
}

template <std::uint32_t bits>
std::uint32_t NLongIntDigits<bits>::powModBinary(cell_type* target, std::uint32_t cap, bool& overflow,
                                                 const cell_type* baseCells, std::uint32_t lenBase,
                                                 const cell_type* exponent, std::uint32_t lenExp,
                                                 const cell_type* modulus, std::uint32_t lenMod) {
    return powModTarget(PowMethod::binary, target, cap, overflow, baseCells, lenBase, exponent, lenExp, modulus,
                        lenMod);
}

template <std::uint32_t bits>
void NLongInt<bits>::powMod(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent,
                            const NLongInt& modulus) {
    // Moduli that are zero or negative are rejected first.
    if (modulus.sign_ != signPositive) longint_detail::throwInvalidValue();
    if (baseValue.sign_ == signPositive && exponent.sign_ == signPositive) {
        powModToResult(result, baseValue, exponent, modulus, nullptr);
    } else if (exponent.sign_ == signZero) {
        result = modulus.used == 1 && modulus.digits[0] == 1 ? 0 : 1;
    } else if (baseValue.sign_ == signZero) {
        result.setZero();
    } else {
        longint_detail::throwInvalidValue();
    }
}

template <std::uint32_t bits>
bool NLongInt<bits>::powModToResult(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent,
                                    const NLongInt& modulus, const std::function<bool()>* proceed) {
    using PowMethod = typename Digits::PowMethod;
    // A proceed callback selects the binary method, so the power can be stopped once per exponent
    // bit.
    const PowMethod method = proceed != nullptr ? PowMethod::binary : PowMethod::automatic;
    bool overflow = false;
    const std::uint32_t lenMod = modulus.used;
    // modulus.used is already the trimmed length by the invariant, so it serves directly as the
    // residue length.
    cells::ScratchFrame frame(lenMod);
    std::uint32_t len = 0;
    if (!Digits::powModCells(method, frame.data(), len, overflow, baseValue.digits.get(), baseValue.used,
                             exponent.digits.get(), exponent.used, modulus.digits.get(), lenMod, proceed)) {
        // A stopped power returns before `result` is touched.
        return false;
    }
    // The result is written only after the power is complete, which is why `result` may be the
    // same object as any argument.
    result.storeCells(frame.data(), len);
    result.sign_ = len == 0 ? signZero : signPositive;
    // Overflow can come only from the division path's products that did not fit.
    result.status_ = overflow ? statusOverflow : statusExact;
    result.checkOverflow();
    return true;
}

template <std::uint32_t bits>
bool NLongInt<bits>::powModStepwise(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent,
                                    const NLongInt& modulus, const std::function<bool()>& proceed) {
    // These checks allow a zero base and a modulus of 1, both of which go on to the power routine.
    if (baseValue.sign_ < signZero || exponent.sign_ != signPositive || modulus.sign_ != signPositive) {
        longint_detail::throwInvalidValue();
    }
    return powModToResult(result, baseValue, exponent, modulus, &proceed);
}

}  // namespace quorvel
