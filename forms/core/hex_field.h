#pragma once
// The rules shared by the main window's hexadecimal data fields, without any control: the
// character classes, the clean-up and validation of a field's text, reading a field as octets,
// writing octets as field text, re-casing, and the key filters.
//
// The window applies the results to its rich-edit controls: one text set, the invalid runs
// coloured, the caret placed.
//
// Text is UTF-16 and every unit is judged whole: a unit above 0x7F is never a digit or a
// blank, whatever its low byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bigint/octet_string.h"

namespace vantaro::hexfield {

// The letter case of hexadecimal text the window writes; the values are the indexes of the
// letter-case selector.
enum class LetterCase { Lower = 0, Upper = 1 };

// '0' to '9', 'A' to 'F', 'a' to 'f'.
constexpr bool IsHexChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Every unit up to 0x20 (control characters and the space) and 0x7F.
constexpr bool IsBlankChar(char16_t c) { return c <= 0x20 || c == 0x7F; }

// '0' to '9'.
constexpr bool IsDecimalChar(char16_t c) { return c >= u'0' && c <= u'9'; }

// A run of characters to draw in the invalid colour: positions in the normalised text.
struct CharRun {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const CharRun&, const CharRun&) = default;
};

struct NormalizedField {
    std::u16string text;             // the field's new text
    std::size_t caret = 0;           // where the caret goes, nothing selected
    std::vector<CharRun> invalidRuns;  // maximal runs of non-digits, in order
    bool valid = false;              // length within minDigits and every character a digit
};

// Cleans up a field's text:
//  1. removes every line break, every blank and every ',', and every "0x" and "0X", also those
//     that a removal brings together ("0 x", "00xx" and "0X0x" all go), until nothing is left
//     that one of these removals would take: cleaning the result again changes nothing;
//  2. judges the length: too short when minDigits >= 0 and the length is below it;
//  3. cuts the text to its first maxDigits characters when maxDigits >= 0;
//  4. writes the letters 'a'-'f'/'A'-'F' in the given case and lists every other character
//     as invalid.
// valid is true when the length was not too short and no character is invalid. Taking out one
// of these runs never stops another from being removed, so the order of the removals does
// not matter: the text is the one left when they are done one at a time, in any order, until
// none is left.
//
// Input: the control's plain text and caret position. A line break is '\n', '\r', a "\r\n"
// pair, U+2028 or U+2029 (QTextEdit::toPlainText gives '\n' for each of its breaks); each
// line break is ONE position of the caret, as the control counts it, so with '\n'-only text
// the caret is simply a unit index. The caret keeps its place among the characters: it ends
// right after the kept characters that stood before it (at the start when none did), and at
// most at the end of the cut text. So the caret stays after the text just typed or pasted,
// and removals after it do not move it.
//
// Linear in the length of the text.
NormalizedField NormalizeHexField(std::u16string_view text, std::size_t caret, int minDigits,
                                  int maxDigits, LetterCase letterCase);

// Where the clean-up may change a text: it keeps text[0, from) as it is and text[to, length)
// in order (moved down by what it removes before). from == to when it changes nothing. Found
// by a fast scan from both ends for the characters that are not digits of the chosen case;
// `first` and `last` are where those begin and end (the clean-up starts from them).
struct CleanUpSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};
CleanUpSpan FindHexFieldCleanUp(const char16_t* text, std::size_t length, int maxDigits, LetterCase letterCase);

// The same clean-up done in place on text[0, length): the text keeps its first `length`
// units of the result. The parts of the text that need nothing (hexadecimal digits of the
// chosen case) are skipped by a fast scan and moved in blocks, so a long text that is clean
// but for a few characters costs little more than one read of it.
struct NormalizedInPlace {
    std::size_t length = 0;                 // the new length of the text
    std::size_t firstChange = std::u16string_view::npos;  // the first unit that changed, npos for none
    std::size_t caret = 0;
    std::vector<CharRun> invalidRuns;
    bool valid = false;
};
NormalizedInPlace NormalizeHexFieldInPlace(char16_t* text, std::size_t length, std::size_t caret,
                                           int minDigits, int maxDigits, LetterCase letterCase);
// With the span already found for this text and these bounds (FindHexFieldCleanUp).
NormalizedInPlace NormalizeHexFieldInPlace(char16_t* text, std::size_t length, std::size_t caret,
                                           int minDigits, int maxDigits, LetterCase letterCase,
                                           const CleanUpSpan& span);

// True when the length is within the bounds (a negative bound is no bound) and every
// character is a hexadecimal digit or a blank.
bool IsValidHexField(std::u16string_view text, int minDigits, int maxDigits);

// The field's digits as octets, two digits an octet, high nibble first. An odd number of
// digits is completed with a '0' in front when padLeft is true (a number keeps its value:
// "abc" gives 0A BC) and at the end otherwise (an octet string: "abc" gives AB C0). Blanks
// may stand anywhere; tab, LF, VT, FF, CR and space are skipped, any other blank fails.
// False for any character other than digits and blanks, leaving octets untouched. An empty
// text gives true and no octets.
bool GetFieldBytes(std::u16string_view text, quorvel::NOctetString& octets, bool padLeft);

// What the window does to write octets into a field: when selectAll is set it selects the
// field's whole text first, then it replaces the selection (or inserts at the caret) by text.
struct FieldInsertion {
    std::u16string text;
    bool selectAll = false;
};

// Octets as field text: two digits an octet, high nibble first, no separators, letters in
// the given case. replaceAll becomes selectAll (writing no octets that way empties the field).
FieldInsertion SetFieldBytes(const quorvel::NOctetString& octets, bool replaceAll,
                             LetterCase letterCase);

// The text with every hexadecimal letter in the given case; every other character as it was.
std::u16string RecaseHexField(std::u16string_view text, LetterCase letterCase);

// Key filters, like the controls' key-press events: they set a typed character to 0 to
// discard it. Backspace (8), Delete (0x7F) and the editing shortcuts select all (1),
// copy (3), paste (22), cut (24) and undo (26) always pass.
//
// Data fields: every other blank is discarded; any other character passes, digit or not.
void DataFieldKeyPress(char16_t& key);
// The salt-length number edit: decimal digits pass; every other character is discarded.
void RsaSignSaltLenKeyPress(char16_t& key);

}  // namespace vantaro::hexfield
