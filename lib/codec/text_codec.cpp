// Hexadecimal text to octets and back, line wrapping, and the text codec's lookup tables.

#include "codec/text_codec.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <type_traits>

namespace quorvel {
namespace {

using table_type = NTextCodecDef::table_type;

// The index of each character is its digit value, so 'F' at index 15 decodes to 15.
constexpr std::string_view kHexUpper = "0123456789ABCDEF";
constexpr std::string_view kHexLower = "0123456789abcdef";
// These are the first 62 base64 digits; base64Alphabet appends the last two, which differ between
// the standard and URL-safe forms.
constexpr std::string_view kBase64Head =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// One entry per character, in order, so an entry's index is the digit value that the character
// stands for.
table_type alphabetOf(std::string_view chars) {
    return table_type(chars.begin(), chars.end());
}

// A decode table with white space marked and every other code invalid.
table_type blankDecodeTable() {
    // There is one entry per unsigned char code, so a decoder may index with any code from 00 to
    // FF.
    table_type table(256, NTextCodecDef::entryInvalid);
    for (char c : std::string_view("\t\n\v\f\r ")) {
        // The cast keeps the index non-negative where char is signed.
        table[static_cast<unsigned char>(c)] = NTextCodecDef::entryWhiteSpace;
    }
    return table;
}

// Enters each character of the alphabet with its digit value.
void enterAlphabet(table_type& table, const table_type& alphabet) {
    // The entry at the character's code gets the character's position; every character of these
    // alphabets is below 256, so the index stays inside the table.
    for (std::size_t value = 0; value < alphabet.size(); ++value) {
        table[alphabet[value]] = static_cast<std::uint32_t>(value);
    }
}

table_type paddedDecodeTable(const table_type& alphabet) {
    table_type table = blankDecodeTable();
    enterAlphabet(table, alphabet);
    // Padding is marked after the digits; none of the alphabets here contains '=', so no digit
    // entry is overwritten.
    table['='] = NTextCodecDef::entryPadding;
    return table;
}

// The process-wide tables, built in this order; the members are released at exit in reverse.
struct codec_tables_type {
    // Member initialisers run in declaration order, and each builder returns a fresh vector, so
    // every table is built once per codec_tables_type object.
    table_type base64DecodeStandard = base64DecodeTable(false);
    table_type base64DecodeUrlSafe = base64DecodeTable(true);
    table_type base64AlphabetStandard = base64Alphabet(false);
    table_type base64AlphabetUrlSafe = base64Alphabet(true);
    table_type base32Decode = base32DecodeTable();
    table_type base32AlphabetTable = base32Alphabet();
    table_type hexDecodeUpper = hexDecodeTable(false);
    table_type hexDecodeBoth = hexDecodeTable(true);
    table_type hexAlphabetUpper = hexAlphabet(false);
    table_type hexAlphabetLower = hexAlphabet(true);
};

// The process-wide tables: built once by initTextCodecTables or the first conversion (even when
// threads race for them), freed by releaseTextCodecTables or at exit.
struct codec_table_store_type {
    // The mutex serialises building against building and against releasing.
    std::mutex lock;
    // The pointer is null until built and after a release; it is atomic so the fast path in
    // codecTables can read it without taking the lock.
    std::atomic<const codec_tables_type*> tables{nullptr};
    ~codec_table_store_type() { delete tables.load(); }
};

codec_table_store_type& tableStore() {
    // This function-local static is constructed on first use, under C++'s thread-safe static
    // initialisation, so it exists even when another static initialiser reaches it first.
    static codec_table_store_type store;
    return store;
}

const codec_tables_type& codecTables() {
    codec_table_store_type& store = tableStore();
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the fully built tables.
    if (const codec_tables_type* built = store.tables.load(std::memory_order_acquire)) return *built;
    const std::lock_guard<std::mutex> hold(store.lock);
    // Another thread may have built the tables while this one waited for the lock; the mutex
    // already orders that store, so a relaxed load suffices.
    const codec_tables_type* built = store.tables.load(std::memory_order_relaxed);
    if (built == nullptr) {
        built = new codec_tables_type;
        store.tables.store(built, std::memory_order_release);
    }
    return *built;
}

// This namespace-scope initialiser builds the tables during static initialisation; the comma
// operator only supplies a bool to store.
[[maybe_unused]] const bool tablesBuiltAtStartup = (initTextCodecTables(), true);

// Calls digit(value) for each hexadecimal digit of the text in order, skipping white space.
// Returns false at the first invalid character.
template <typename Unit, typename DigitSink>
bool forEachHexDigit(std::basic_string_view<Unit> text, bool bothCases, DigitSink&& digit) {
    const codec_tables_type& tables = codecTables();
    const table_type& decode = bothCases ? tables.hexDecodeBoth : tables.hexDecodeUpper;
    for (Unit unit : text) {
        // Converting to the unsigned type maps a high-bit char to 80 to FF instead of a negative
        // index; char16_t is already unsigned and can exceed FF.
        const auto code = static_cast<std::make_unsigned_t<Unit>>(unit);
        if (code > 0xFF) return false;  // only the codes 00 to FF have table entries
        const std::uint32_t entry = decode[code];
        if (entry == NTextCodecDef::entryInvalid) return false;
        // Digit entries are 0 to 15, so only digit values reach the sink.
        if (entry != NTextCodecDef::entryWhiteSpace) digit(entry);
    }
    return true;
}

template <typename Unit>
bool hexToBytesImpl(std::basic_string_view<Unit> text, NOctetString& octets, bool bothCases) {
    // Building into a local buffer leaves octets untouched on every failure path.
    NOctetString work;
    work.reserve(text.size() / 2);
    std::uint32_t high = 0;
    bool haveHigh = false;
    // Digits alternate between high and low nibble. For "A5", 'A' sets high to 10 and haveHigh to
    // true; '5' pushes (10 << 4) | 5 = 0xA5 and resets haveHigh.
    const bool valid = forEachHexDigit(text, bothCases, [&](std::uint32_t value) {
        if (haveHigh) work.push_back(static_cast<std::uint8_t>((high << 4) | value));
        high = value;
        haveHigh = !haveHigh;
    });
    // A haveHigh still set after the last digit means the digit count was odd.
    if (!valid || haveHigh) return false;
    octets = std::move(work);
    return true;
}

template <typename Unit>
bool bytesToHexImpl(const NOctetString& octets, std::basic_string<Unit>& text, bool lowerCase) {
    const codec_tables_type& tables = codecTables();
    const table_type& alphabet = lowerCase ? tables.hexAlphabetLower : tables.hexAlphabetUpper;
    std::basic_string<Unit> work(octets.size() * 2, Unit{});
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // For the octet 0xA5, the high nibble 10 gives 'A' and the low nibble 5 gives '5'.
        work[2 * i] = static_cast<Unit>(alphabet[octets[i] >> 4]);
        work[2 * i + 1] = static_cast<Unit>(alphabet[octets[i] & 0x0F]);
    }
    text = std::move(work);
    return true;
}

template <typename Unit>
bool wrapLinesImpl(std::basic_string_view<Unit> text, std::basic_string<Unit>& out, int kind,
                   int width) {
    // A width of zero or less turns into 0, which disables wrapping entirely.
    const std::size_t every = width > 0 ? static_cast<std::size_t>(width) : 0;
    std::basic_string<Unit> work;
    // The reservation allows up to two inserted units (CR LF) for each full run of width
    // characters.
    work.reserve(text.size() + (every != 0 ? text.size() / every * 2 : 0));
    std::size_t count = 0;
    for (Unit c : text) {
        work.push_back(c);
        ++count;
        // A CR or LF in the text is copied and then restarts the count, so an existing line break
        // also restarts the width.
        if (c == Unit('\r') || c == Unit('\n')) count = 0;
        // The test follows the push, so a text whose length is a multiple of width also ends with
        // a line end. Width 3, kind 0, "abcdef" gives "abc\ndef\n".
        if (every != 0 && count == every) {
            count = 0;
            // kind 0 pushes LF only, kind 1 CR only, and any other kind both, CR before LF.
            if (kind != 0) work.push_back(Unit('\r'));
            if (kind != 1) work.push_back(Unit('\n'));
        }
    }
    out = std::move(work);  // only now: text may view out
    return true;
}

}  // namespace

table_type hexDecodeTable(bool bothCases) {
    table_type table = blankDecodeTable();
    enterAlphabet(table, hexAlphabet(false));
    // Upper case goes in first, and the lower-case letters a to f are added to the same table only
    // when bothCases is set.
    if (bothCases) enterAlphabet(table, hexAlphabet(true));
    return table;
}

table_type hexAlphabet(bool lowerCase) {
    return alphabetOf(lowerCase ? kHexLower : kHexUpper);
}

table_type base64DecodeTable(bool urlSafe) {
    return paddedDecodeTable(base64Alphabet(urlSafe));
}

table_type base64Alphabet(bool urlSafe) {
    table_type alphabet = alphabetOf(kBase64Head);
    // Digit values 62 and 63 are the only positions that depend on urlSafe.
    alphabet.push_back(urlSafe ? '-' : '+');
    alphabet.push_back(urlSafe ? '_' : '/');
    return alphabet;
}

table_type base32DecodeTable() {
    return paddedDecodeTable(base32Alphabet());
}

table_type base32Alphabet() {
    return alphabetOf(kBase32);
}

void initTextCodecTables() {
    // Called only for its side effect; once the tables exist it returns on the lock-free path.
    codecTables();
}

void releaseTextCodecTables() {
    codec_table_store_type& store = tableStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    // Exchanging in null makes the next codecTables build anew and leaves the exit destructor
    // nothing to delete twice.
    delete store.tables.exchange(nullptr, std::memory_order_acq_rel);  // members go in reverse order
}

bool hexToBytes(std::string_view text, NOctetString& octets, bool bothCases) {
    return hexToBytesImpl(text, octets, bothCases);
}

bool hexToBytes(std::u16string_view text, NOctetString& octets, bool bothCases) {
    return hexToBytesImpl(text, octets, bothCases);
}

bool hexToNibbles(std::u16string_view text, std::u16string& digits, bool bothCases) {
    std::u16string work;
    work.reserve(text.size());
    // Each digit becomes its own char16_t unit holding 0 to 15, not a character code.
    const bool valid = forEachHexDigit(text, bothCases, [&](std::uint32_t value) {
        work.push_back(static_cast<char16_t>(value));
    });
    // An odd digit count is rejected here just as hexToBytes rejects it.
    if (!valid || work.size() % 2 != 0) return false;
    digits = std::move(work);
    return true;
}

bool bytesToHex(const NOctetString& octets, std::string& text, bool lowerCase) {
    return bytesToHexImpl(octets, text, lowerCase);
}

bool bytesToHex(const NOctetString& octets, std::u16string& text, bool lowerCase) {
    return bytesToHexImpl(octets, text, lowerCase);
}

bool wrapLines(std::string_view text, std::string& out, int kind, int width) {
    return wrapLinesImpl(text, out, kind, width);
}

bool wrapLines(std::u16string_view text, std::u16string& out, int kind, int width) {
    return wrapLinesImpl(text, out, kind, width);
}

}  // namespace quorvel
