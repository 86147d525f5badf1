#pragma once
// What the popup's open item makes of a file, without the dialog or the fields: reading the
// chosen file whole, and the field text or key octets that its content gives under the filter
// index selected in the dialog (1 or 2; any other index reads nothing).
//
// Data files: index 1 is a hexadecimal data file, whose octets become the field's text through
// the ANSI code page (the field's normalisation then cleans it up); index 2 a binary data file,
// whose octets become hexadecimal text. Key files: index 1 holds a key's export raw, index 2
// as hexadecimal text (tab, LF, VT, FF, CR and space skipped anywhere).

#include <optional>
#include <string>
#include <string_view>

#include "bigint/octet_string.h"
#include "forms/core/hex_field.h"

namespace quorvel {
class NWin32Ifstream;
}

namespace vantaro::openfile {

// The stream's octets from where it stands to the end of the file; nullopt when the stream
// holds no file or a read fails on the way (an outsized or shrinking file, an I/O error): a
// file is used whole or not at all.
std::optional<quorvel::NOctetString> ReadStream(quorvel::NWin32Ifstream& in);

// The file's octets; nullopt when it does not open (missing, not a regular file, above the
// platform's size limit) or cannot be read to its end. path is UTF-16 without NUL units.
std::optional<quorvel::NOctetString> ReadWholeFile(const std::u16string& path);

// The text a data file gives its field; empty when it gives none (no octets, or an index
// other than 1 and 2), and the open then changes nothing. Index 1 decodes the code-page text,
// each zero octet as U+FFFD; index 2 writes the octets as hexadecimal digits.
std::u16string DataFileText(const quorvel::NOctetString& content, int filterIndex,
                            hexfield::LetterCase letterCase);

// The octets of a key file: the content itself for index 1, its hexadecimal text decoded for
// index 2 (an odd digit count or any other character fails), none for any other index. On
// failure octets is emptied: no part of a key is ever handed on.
bool KeyFileOctets(const quorvel::NOctetString& content, int filterIndex, quorvel::NOctetString& octets);

}  // namespace vantaro::openfile
