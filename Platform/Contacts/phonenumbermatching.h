#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Phone numbers compared as a phone's address book compares them: both sides read
// with libphonenumber in the default region, so that "+1 (555) 010-0100",
// "555-010-0100" (in the US) and "+15550100100" are one number. An extension on
// one side only does not prevent a match; two different extensions do.
namespace Contacts::PhoneNumberMatching {

// A number reduced to what identifies it.
struct NumberKey {
    bool parsed = false; // false: no country code could be found (unknown region, or not a number)
    int countryCode = 0;
    std::uint64_t nationalNumber = 0;
    bool italianLeadingZero = false;
    int leadingZeros = 1;
    QByteArray extension;
    QByteArray digits; // unparsed numbers: their own digits, for a comparison of national numbers
};

// Reads a number; remembered per (text, region), since reading is costly and the
// same texts come back at every look-up.
[[nodiscard]] NumberKey key(const QString& text, const QString& region);

[[nodiscard]] bool matches(const NumberKey& a, const NumberKey& b);

inline constexpr qsizetype bucketLength = 4;

// A cheap bucket that every text of one number shares: the last four digits of the
// number. Absent unless the text is a plain number (digits, blanks, a leading
// plus, hyphens, dots, brackets, slashes): in letters (a vanity number), an
// extension or a pause only libphonenumber can tell which digits are the number's.
[[nodiscard]] std::optional<QByteArray> bucket(QStringView text);

// The bucket of a key made by key(): what bucket() gives for every text of that
// number, when the number has at least bucketLength digits.
[[nodiscard]] QByteArray bucket(const NumberKey& key);

} // namespace Contacts::PhoneNumberMatching
