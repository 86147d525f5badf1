#pragma once
// Line-break census of the encoding detector: how often each kind of line break occurs in a
// run of octets, UTF-8 octets, 16-bit units or 32-bit units.

#include <cstdint>
#include <vector>

namespace quorvel {

// One kind of line break with the number of times it occurred.
class NCharBreakPos {
public:
    enum kind_type : std::int32_t {
        kindLf = 1,
        kindVt = 2,
        kindFf = 3,
        kindCr = 4,    // CR not followed by LF
        kindCrLf = 5,
        kindNel = 6,
        kindLs = 7,
        kindPs = 8,
    };

    NCharBreakPos() = default;
    NCharBreakPos(std::int32_t kind, std::int32_t value) : kind_(kind), value_(value) {}

    std::int32_t kind() const noexcept { return kind_; }
    std::int32_t value() const noexcept { return value_; }
    std::int32_t setKind(std::int32_t kind) noexcept { return kind_ = kind; }
    std::int32_t setValue(std::int32_t value) noexcept { return value_ = value; }

private:
    std::int32_t kind_ = 0;
    std::int32_t value_ = 0;
};

// Each census scans data[offset] .. data[offset + count - 1] and returns one record per kind
// it knows, in kind order, zero counts included; a null pointer or a count of 0 gives an empty
// vector. Nothing outside the range is read.
// REQUIRES: data[offset] .. data[offset + count - 1] is readable when data is not null.

// Octets: LF, CR alone and CR LF (three records, kinds 1, 4, 5).
std::vector<NCharBreakPos> countLineBreaks(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count);

// Octets read as UTF-8: all eight kinds, NEL as C2 85, LS and PS as E2 80 A8 and E2 80 A9.
// The scan steps over whole sequences by their lead octet, so an LF inside a broken
// sequence is not seen.
std::vector<NCharBreakPos> countLineBreaksUtf8(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count);

// Code units: all eight kinds. The LF of a CR LF is counted as an LF as well, so text with
// CR LF line ends shows two kinds here, unlike the octet forms.
std::vector<NCharBreakPos> countLineBreaks(const std::uint16_t* data, std::uint32_t offset, std::uint32_t count);
std::vector<NCharBreakPos> countLineBreaks(const std::uint32_t* data, std::uint32_t offset, std::uint32_t count);

}  // namespace quorvel
