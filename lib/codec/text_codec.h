#pragma once
// Hexadecimal text to octets and back, line wrapping, and the text codec's lookup tables.
//
// Every function has a narrow form (8-bit characters, each read as an unsigned char) and a
// UTF-16 form (char16_t units) with the same rules. Only the units 00 to FF can be
// hexadecimal digits or white space; every other unit is an invalid character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bigint/octet_string.h"

namespace quorvel {

// Shapes of the lookup tables. A decode table has 256 entries indexed by a character code,
// each a digit value or one of the markers below; an alphabet lists the character codes of
// the digit values in order.
struct NTextCodecDef {
    using table_type = std::vector<std::uint32_t>;

    static constexpr std::uint32_t entryInvalid = 0xFFFFFFFF;
    static constexpr std::uint32_t entryWhiteSpace = 0xFFFFFFFE;  // 09 to 0D and 20
    static constexpr std::uint32_t entryPadding = 0xFFFFFFFD;     // the "=" of base64 and base32
};

// Table builders. Upper-case hexadecimal digits always decode; bothCases adds "a"-"f".
NTextCodecDef::table_type hexDecodeTable(bool bothCases);
NTextCodecDef::table_type hexAlphabet(bool lowerCase);
// RFC 4648 base64; urlSafe takes "-" and "_" for 62 and 63 instead of "+" and "/".
NTextCodecDef::table_type base64DecodeTable(bool urlSafe);
NTextCodecDef::table_type base64Alphabet(bool urlSafe);
// RFC 4648 base32 (upper case only).
NTextCodecDef::table_type base32DecodeTable();
NTextCodecDef::table_type base32Alphabet();

// Builds the process-wide tables that the conversions read, once; a static initialiser of the
// library calls it before main, and the tables are released at exit. Safe to call again.
void initTextCodecTables();
// Frees the tables, in the reverse order of their building; a later conversion or
// initTextCodecTables builds them again. Only while no conversion runs on another thread.
void releaseTextCodecTables();

// Hexadecimal text to octets, high nibble first. White space may stand anywhere, even inside
// an octet. False for any other non-digit character (no "0x" prefixes or separators) and for
// an odd number of digits; octets is then left as it was. An empty text gives no octets.
bool hexToBytes(std::string_view text, NOctetString& octets, bool bothCases);
bool hexToBytes(std::u16string_view text, NOctetString& octets, bool bothCases);

// The first step of hexToBytes: the digit values 0 to 15 of the text, one unit each, white
// space dropped. Fails, leaving digits as it was, where hexToBytes fails.
bool hexToNibbles(std::u16string_view text, std::u16string& digits, bool bothCases);

// Octets to hexadecimal text, two digits an octet, no separators. Always returns true.
bool bytesToHex(const NOctetString& octets, std::string& text, bool lowerCase);
bool bytesToHex(const NOctetString& octets, std::u16string& text, bool lowerCase);

// Inserts a line end after every width-th character counted from the start of the text or
// from its last CR or LF; inserted line ends do not count. kind 0 inserts LF, kind 1 CR, any
// other kind CR LF. text may view out itself. Always returns true.
// REQUIRES: width >= 1 (a smaller width inserts nothing).
bool wrapLines(std::string_view text, std::string& out, int kind, int width);
bool wrapLines(std::u16string_view text, std::u16string& out, int kind, int width);

}  // namespace quorvel
