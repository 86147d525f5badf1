/*
 * Builds the per-byte character classes that the encoding detectors look up, and the caching and
 * scoring that NCharCodeBase shares with them. Each encoding's 256 classes are computed at compile
 * time from byte ranges and then copied into vectors held in one function-local set. A static
 * object and every NCharCodeBase constructor call initCharTypeTables, so the vectors are filled
 * before a detector reads them.
 */
#include "codec/char_code.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvel {

namespace {

using table_type = std::array<NCharCodeDef::char_type, 256>;

// One inclusive byte range and the class that every byte in it gets.
struct class_range_type {
    int first;
    int last;
    NCharCodeDef::char_type cls;
};

// A table from inclusive byte ranges that together cover 00-FF.
template <std::size_t N>
constexpr table_type makeTable(const class_range_type (&ranges)[N]) {
    // Ranges are applied in order, so a later range would override an earlier one; the lists here
    // do not overlap.
    table_type t{};
    for (const class_range_type& r : ranges)
        for (int b = r.first; b <= r.last; ++b) t[static_cast<std::size_t>(b)] = r.cls;
    return t;
}

constexpr auto I = NCharCodeDef::charInvalid;
constexpr auto C = NCharCodeDef::charControl;
constexpr auto E = NCharCodeDef::charEscape;
constexpr auto L = NCharCodeDef::charLead;
constexpr auto V = NCharCodeDef::charValid;

// clang-format off
constexpr class_range_type asciiRanges[] = {
    {0x00, 0x00, I}, {0x01, 0x09, C}, {0x0A, 0x0A, V}, {0x0B, 0x0C, C}, {0x0D, 0x0D, V},
    {0x0E, 0x1F, C}, {0x20, 0x7E, V}, {0x7F, 0x7F, C}, {0x80, 0xFF, I}};
// SO and SI (0E, 0F) are plain text in the JIS encodings; ESC is checked for an escape sequence.
constexpr class_range_type jisRanges[] = {
    {0x00, 0x00, I}, {0x01, 0x09, C}, {0x0A, 0x0A, V}, {0x0B, 0x0C, C}, {0x0D, 0x0F, V},
    {0x10, 0x1A, C}, {0x1B, 0x1B, E}, {0x1C, 0x1F, C}, {0x20, 0x7E, V}, {0x7F, 0x7F, C},
    {0x80, 0xFF, I}};
constexpr class_range_type eucRanges[] = {
    {0x00, 0x00, I}, {0x01, 0x09, C}, {0x0A, 0x0A, V}, {0x0B, 0x0C, C}, {0x0D, 0x0F, V},
    {0x10, 0x1A, C}, {0x1B, 0x1B, E}, {0x1C, 0x1F, C}, {0x20, 0x7E, V}, {0x7F, 0x9F, C},
    {0xA0, 0xFF, V}};
// Single-byte katakana (A0-DF) are not accepted.
constexpr class_range_type sjisLeadRanges[] = {
    {0x00, 0x00, I}, {0x01, 0x09, C}, {0x0A, 0x0A, V}, {0x0B, 0x0C, C}, {0x0D, 0x0D, V},
    {0x0E, 0x1F, C}, {0x20, 0x7E, V}, {0x7F, 0x7F, C}, {0x80, 0x80, I}, {0x81, 0x9F, L},
    {0xA0, 0xDF, I}, {0xE0, 0xFB, L}, {0xFC, 0xFF, I}};
// Second octet of a Shift_JIS pair: 40-7E and 80-FB are valid, while 7F and everything below 40 or
// above FB are invalid.
constexpr class_range_type sjisTrailRanges[] = {
    {0x00, 0x3F, I}, {0x40, 0x7E, V}, {0x7F, 0x7F, I}, {0x80, 0xFB, V}, {0xFC, 0xFF, I}};
// Code units below 256; NEL (85) is a line break there, and nothing is invalid.
constexpr class_range_type wideRanges[] = {
    {0x00, 0x09, C}, {0x0A, 0x0D, V}, {0x0E, 0x1F, C}, {0x20, 0x7E, V}, {0x7F, 0x84, C},
    {0x85, 0x85, V}, {0x86, 0x9F, C}, {0xA0, 0xFF, V}};
// clang-format on

enum table_id_type : std::size_t { tAscii, tJis, tEuc, tSjisLead, tSjisTrail, tUtf16, tUtf32, tableCount };

// Entries must follow the order of table_id_type, since each id indexes both this array and the
// vectors; UTF-16 and UTF-32 are built from the same ranges.
constexpr std::array<table_type, tableCount> constantTables = {
    makeTable(asciiRanges), makeTable(jisRanges),       makeTable(eucRanges), makeTable(sjisLeadRanges),
    makeTable(sjisTrailRanges), makeTable(wideRanges), makeTable(wideRanges)};

// Each vector has its own built flag, so init and release can be called repeatedly without copying
// twice or freeing twice.
struct table_set_type {
    std::array<std::vector<NCharCodeDef::char_type>, tableCount> tables;
    std::array<bool, tableCount> built{};
};

// Function-local, so the storage exists whichever static initialiser asks for it first.
table_set_type& tableSet() noexcept {
    static table_set_type set;
    return set;
}

const std::vector<NCharCodeDef::char_type>& table(table_id_type id) noexcept { return tableSet().tables[id]; }

// Builds the tables while the program starts and releases them at its end.
struct table_lifetime_type {
    // Runs during this file's static initialisation and again at program exit; after a release,
    // the accessors below return empty vectors until init runs again.
    table_lifetime_type() { initCharTypeTables(); }
    ~table_lifetime_type() { releaseCharTypeTables(); }
} tableLifetime;

}  // namespace

// Copies only the tables that are not yet built, so calls from later constructors cost only the
// flag checks.
void initCharTypeTables() {
    table_set_type& set = tableSet();
    for (std::size_t id = 0; id < tableCount; ++id) {
        if (set.built[id]) continue;
        set.tables[id].assign(constantTables[id].begin(), constantTables[id].end());
        set.built[id] = true;
    }
}

void releaseCharTypeTables() noexcept {
    table_set_type& set = tableSet();
    for (std::size_t id = tableCount; id-- > 0;) {
        if (!set.built[id]) continue;
        // Swapping with an empty vector frees the storage, which clear would keep.
        std::vector<NCharCodeDef::char_type>().swap(set.tables[id]);
        set.built[id] = false;
    }
}

const std::vector<NCharCodeDef::char_type>& asciiCharTypes() noexcept { return table(tAscii); }
const std::vector<NCharCodeDef::char_type>& jisCharTypes() noexcept { return table(tJis); }
const std::vector<NCharCodeDef::char_type>& eucCharTypes() noexcept { return table(tEuc); }
const std::vector<NCharCodeDef::char_type>& sjisLeadCharTypes() noexcept { return table(tSjisLead); }
const std::vector<NCharCodeDef::char_type>& sjisTrailCharTypes() noexcept { return table(tSjisTrail); }
const std::vector<NCharCodeDef::char_type>& utf16CharTypes() noexcept { return table(tUtf16); }
const std::vector<NCharCodeDef::char_type>& utf32CharTypes() noexcept { return table(tUtf32); }

NCharCodeBase::NCharCodeBase() {
    // A detector may be built by another library's static initialiser, before ours has run.
    initCharTypeTables();
}

// Analysis runs only while the state is stale; after a success, the cached candidates are returned
// without analysing again.
const std::vector<NCharCodeRankItem>& NCharCodeBase::evaluate() {
    if (state_ == stateStale) {
        if (analyze(candidates_)) {
            state_ = stateAnalyzed;
        } else {
            // On failure the list is emptied and the state stays stale, so the next call runs
            // analyze again.
            candidates_.clear();
        }
    }
    return candidates_;
}

const NCharCodeRankItem& NCharCodeBase::bestCandidate() {
    evaluate();
    // Falls back to defaultCandidate_ when the analysis failed or ranked nothing.
    if (state_ == stateAnalyzed && !candidates_.empty()) return candidates_.front();
    return defaultCandidate_;
}

std::int32_t NCharCodeBase::lineBreakScore(const std::vector<NCharBreakPos>& census) noexcept {
    // Counts the kinds among LF, CR, CR LF and NEL that have a nonzero count; VT, FF, LS and PS
    // are ignored.
    const auto used = std::count_if(census.begin(), census.end(), [](const NCharBreakPos& p) {
        switch (p.kind()) {
        case NCharBreakPos::kindLf:
        case NCharBreakPos::kindCr:
        case NCharBreakPos::kindCrLf:
        case NCharBreakPos::kindNel: return p.value() != 0;
        default: return false;
        }
    });
    // A CR LF text counted by octets has only its CR LF record nonzero and scores 5; the same text
    // counted in 16-bit units also has LF nonzero and scores 4.
    return used >= 2 ? 4 : 5;
}

}  // namespace quorvel
