#pragma once
// Detectors over 16-bit and 32-bit code units, each rating one candidate: UTF-16 or UTF-32.
// The units are plain numbers; whoever built them chose the byte order.

#include <cstdint>
#include <vector>

#include "codec/char_code.h"

namespace quorvel {

class NCharCode16 final : public NCharCodeBase {
public:
    // Copies units[offset] .. units[offset + count - 1]; a null pointer gives no units.
    // REQUIRES: that range is readable when units is not null.
    NCharCode16(const std::uint16_t* units, std::uint32_t offset, std::uint32_t count);

    // The UTF-16 candidate (code 2, byte order 0) for the units.
    NCharCodeRankItem rateUtf16() const;

protected:
    bool analyze(std::vector<NCharCodeRankItem>& list) override;

private:
    std::vector<std::uint16_t> units_;
};

class NCharCode32 final : public NCharCodeBase {
public:
    // Copies units[offset] .. units[offset + count - 1]; a null pointer gives no units.
    // REQUIRES: that range is readable when units is not null.
    NCharCode32(const std::uint32_t* units, std::uint32_t offset, std::uint32_t count);

    // The UTF-32 candidate (code 1, byte order 0) for the units.
    NCharCodeRankItem rateUtf32() const;

protected:
    bool analyze(std::vector<NCharCodeRankItem>& list) override;

private:
    std::vector<std::uint32_t> units_;
};

}  // namespace quorvel
