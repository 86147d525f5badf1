#pragma once
// NCharCode8: guesses the character encoding of an octet string among ASCII, UTF-8,
// ISO-2022-JP, EUC, Shift_JIS, UTF-16 and UTF-32.

#include <cstdint>
#include <vector>

#include "bigint/octet_string.h"
#include "codec/char_code.h"

namespace quorvel {

class NCharCode8 final : public NCharCodeBase {
public:
    // Copies data[offset] .. data[offset + count - 1]; a null pointer gives no octets.
    // REQUIRES: that range is readable when data is not null.
    NCharCode8(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count);

    // One candidate each for the detector's octets. The 8-bit raters ignore one final FF and
    // then any trailing 00 octets; the wide raters try both byte orders, big-endian on a tie.
    NCharCodeRankItem rateAscii() const;
    NCharCodeRankItem rateUtf8() const;
    NCharCodeRankItem rateIso2022Jp() const;
    NCharCodeRankItem rateEuc() const;
    NCharCodeRankItem rateShiftJis() const;
    NCharCodeRankItem rateUtf16() const;
    NCharCodeRankItem rateUtf32() const;

protected:
    // All seven candidates, best first, without those of score 0.
    bool analyze(std::vector<NCharCodeRankItem>& list) override;

private:
    NOctetString octets_;
};

}  // namespace quorvel
