#pragma once

#include <QString>
#include <QStringView>

// What a hive bubble writes when the contact has no photo.
class ContactCell {
public:
    // Two letters for a name: the first letters of its first and last words, or,
    // for one word, an e-mail address or a phone number, its first two characters;
    // upper-cased.
    [[nodiscard]] static QString initials(const QString& name);
};

// True when some character of the text is neither a number nor "+", "-" or " ",
// that is when the text cannot be a phone number.
[[nodiscard]] bool containsNonPhoneCharacter(QStringView text);
