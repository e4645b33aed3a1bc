#pragma once

#include "addressbookcontact.h"

#include <QByteArrayView>
#include <QList>

// Reads the cards of one vCard file (versions 2.1, 3.0 and 4.0) as address books
// write them: several cards per file, folded lines, quoted-printable values with
// soft line breaks, character sets, escaped text, inline photos (base64 with
// ENCODING=b or BASE64, and data: URIs). Only what the address book needs is kept:
// N (else FN), TEL, EMAIL and the first readable PHOTO.
//
// Damage stays local: a card without END is skipped, a property whose value
// cannot be read (bad base64, a line longer than maximumLineLength) is dropped,
// lines that are no property are ignored; the other cards are still read.
namespace Contacts::VCardReader {

// The longest unfolded line kept; longer ones (say a photo of many megabytes) are
// dropped without being held in memory.
inline constexpr qsizetype maximumLineLength = 8 * 1024 * 1024;

struct Result {
    QList<Contact> contacts;   // in the file's order
    int skippedCards = 0;      // cards without END
    int droppedProperties = 0; // properties read without their unreadable value
};

[[nodiscard]] Result read(QByteArrayView data);

} // namespace Contacts::VCardReader
