// Driving the RSA page in tests: keys put into its fields as the user would paste them, the
// scheme choices, and clicks on its buttons.
#pragma once

#include "main_form_support.h"

#include <random>

namespace mainform_test {

// The page's items.
enum { formatNone = 0, formatV15 = 1, formatV21 = 2 };
enum { keyPlain = 0, keyCrt = 1 };
enum Hash { md2, md5, ripemd128, ripemd160, ripemd256, ripemd320, sha1, sha224, sha256, sha384, sha512 };

// A number of `bits` bits, 2^(bits - 1) + 1, as field text.
inline QString TopBitNumber(int bits) {
    quorvel::NOctetString octets(static_cast<std::size_t>((bits + 7) / 8), 0);
    octets.front() = static_cast<std::uint8_t>(1u << ((bits - 1) % 8));
    octets.back() |= 1;
    return QHex(octets);
}

// `count` octets, none zero, from a seeded generator.
inline quorvel::NOctetString Octets(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    quorvel::NOctetString out(count);
    for (std::uint8_t& o : out) o = static_cast<std::uint8_t>(rng() % 255 + 1);
    return out;
}

// The octets a field holds (an odd digit count completed at the end).
inline quorvel::NOctetString FieldOctets(const TMainForm& form, kit::RichEdit* field) {
    quorvel::NOctetString octets;
    EXPECT_TRUE(form.GetFieldBytes(field, octets, false)) << field->Name().toStdString();
    return octets;
}

class RsaPageTest : public MainFormTest {
protected:
    RsaPageTest() {
        script().Reset();
        form->Pages->SetActivePage(form->RSA);
    }

    void Formats(int cipherFormat, int signFormat) {
        UserPick(form->RsaCipherFormats, cipherFormat);
        UserPick(form->RsaSignFormats, signFormat);
    }

    // Clicks a button the user can click; false (with a failure) when it is disabled.
    static bool Click(kit::Button* button) {
        EXPECT_TRUE(button->Enabled()) << button->Name().toStdString();
        if (!button->Enabled()) return false;
        button->Click();
        return true;
    }

    // The text of the last message box, empty when none was shown.
    QString LastMessage() { return script().messages.empty() ? QString() : script().messages.back().text; }
};

}  // namespace mainform_test
