#pragma once
// Shared parts of the character-encoding detectors: byte classes and their tables, the rated
// candidate NCharCodeRankItem and the abstract detector NCharCodeBase.

#include <cstdint>
#include <vector>

#include "codec/char_break_pos.h"

namespace quorvel {

// Scopes the constants of the detector family.
struct NCharCodeDef {
    // The class a byte table gives for one byte, or for one code unit below 256.
    enum char_type : std::uint32_t {
        charInvalid = 0,  // cannot occur: the candidate scores 0
        charControl = 1,  // allowed, but the text is not plain: at most score 2
        charEscape = 2,   // ESC, which must start an accepted escape sequence
        charLead = 3,     // first byte of a two-byte Shift_JIS character
        charValid = 4,
    };

    // The candidate encodings. At equal scores the larger code ranks first.
    enum char_code_type : std::int32_t {
        codeNone = 0,  // only the default candidate
        codeUtf32 = 1,
        codeUtf16 = 2,
        codeShiftJis = 3,
        codeEuc = 4,
        codeIso2022Jp = 5,
        codeUtf8 = 6,
        codeAscii = 7,
    };

    enum byte_order_type : std::int32_t {
        byteOrderNone = 0,
        byteOrderLittle = 1,
        byteOrderBig = 2,
    };

    enum state_type : std::int32_t {
        stateStale = 1,     // not analysed since construction or the last invalidation
        stateAnalyzed = 2,
    };
};

// One rated candidate encoding. Scores: 5 valid with at most one kind of line break, 4 valid
// with several kinds, 3 (UTF-16/UTF-32 only) too many units with a zero low byte, 2 control
// characters, 1 ends inside a character, 0 invalid.
class NCharCodeRankItem {
public:
    NCharCodeRankItem() = default;
    NCharCodeRankItem(NCharCodeDef::char_code_type code, std::int32_t score, std::int32_t bom, std::int32_t byteOrder)
        : bom_(bom), code_(code), byteOrder_(byteOrder), score_(score) {}

    // 1 when the data began with the encoding's byte-order mark.
    std::int32_t bom() const noexcept { return bom_; }
    NCharCodeDef::char_code_type code() const noexcept { return code_; }
    std::int32_t byteOrder() const noexcept { return byteOrder_; }
    std::int32_t score() const noexcept { return score_; }
    std::int32_t setByteOrder(std::int32_t byteOrder) noexcept { return byteOrder_ = byteOrder; }
    std::int32_t setScore(std::int32_t score) noexcept { return score_ = score; }

    // Items are ranked by score, then by code; bom and byte order take no part.
    friend bool operator==(const NCharCodeRankItem& a, const NCharCodeRankItem& b) noexcept {
        return a.code_ == b.code_ && a.score_ == b.score_;
    }
    friend bool operator<(const NCharCodeRankItem& a, const NCharCodeRankItem& b) noexcept {
        return a.score_ < b.score_ || (a.score_ == b.score_ && a.code_ < b.code_);
    }
    friend bool operator>(const NCharCodeRankItem& a, const NCharCodeRankItem& b) noexcept {
        return !(a == b) && !(a < b);
    }

private:
    std::int32_t bom_ = 0;
    NCharCodeDef::char_code_type code_ = NCharCodeDef::codeNone;
    std::int32_t byteOrder_ = NCharCodeDef::byteOrderNone;
    std::int32_t score_ = 0;
};

// The abstract detector: rates candidates once, on demand, and keeps them best first.
// A detector is used by one thread at a time and is not copied.
class NCharCodeBase : public NCharCodeDef {
public:
    NCharCodeBase(const NCharCodeBase&) = delete;
    NCharCodeBase& operator=(const NCharCodeBase&) = delete;
    virtual ~NCharCodeBase() = default;

    // The rated candidates, best first, without those of score 0. Analyses when stale; after a
    // failed analysis the list is empty and the detector stays stale.
    const std::vector<NCharCodeRankItem>& evaluate();

    // The first candidate of evaluate(), or the default candidate (code 0, score 0) when there
    // is none. The reference is valid until the next analysis or the detector's end.
    const NCharCodeRankItem& bestCandidate();

    state_type state() const noexcept { return state_; }

    // Makes the next evaluation analyse again.
    void invalidate() noexcept { state_ = stateStale; }

    // The last step of a rater that found nothing wrong: 4 when the census shows two or more
    // of LF, CR alone, CR LF and NEL, else 5. VT, FF, LS and PS never count.
    static std::int32_t lineBreakScore(const std::vector<NCharBreakPos>& census) noexcept;

protected:
    NCharCodeBase();

    // Replaces the content of list with the rated candidates, best first; true on success.
    virtual bool analyze(std::vector<NCharCodeRankItem>& list) = 0;

    // A copy of data[offset] .. data[offset + count - 1]; empty for a null pointer.
    // REQUIRES: that range is readable when data is not null.
    template <class T>
    static std::vector<T> copyRange(const T* data, std::uint32_t offset, std::uint32_t count) {
        if (data == nullptr || count == 0) return {};
        return std::vector<T>(data + offset, data + offset + count);
    }

private:
    NCharCodeRankItem defaultCandidate_;
    std::vector<NCharCodeRankItem> candidates_;
    state_type state_ = stateStale;
};

// Builds each byte table that is not built yet. Runs during the library's static
// initialisation; every detector's constructor calls it as well.
void initCharTypeTables();
// Releases the built tables, in the reverse order. Runs at program exit.
void releaseCharTypeTables() noexcept;

// The byte tables, 256 classes each, indexed by the byte or code unit value.
const std::vector<NCharCodeDef::char_type>& asciiCharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& jisCharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& eucCharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& sjisLeadCharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& sjisTrailCharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& utf16CharTypes() noexcept;
const std::vector<NCharCodeDef::char_type>& utf32CharTypes() noexcept;

}  // namespace quorvel
