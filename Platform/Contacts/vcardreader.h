#pragma once

#include "addressbookcontact.h"

#include <QByteArrayView>
#include <QList>

#include <stop_token>

// Reads the cards of one vCard file (versions 2.1, 3.0 and 4.0) as address books
// write them: UTF-8 or UTF-16 (told by its byte-order mark, or without one by its
// zero bytes), any line ends (LF, CR LF, CR CR LF, CR), several cards per file (also
// files joined with their byte-order marks), folded lines, quoted-printable values
// with soft line breaks, character sets, escaped text, inline photos (base64 with
// ENCODING=b or BASE64, and data: URIs). Only what the address book needs is kept:
// N (else FN), TEL, EMAIL and the first readable PHOTO.
//
// Damage stays local: a card without END is skipped, a property whose value
// cannot be read (bad base64, a line longer than maximumLineLength) is dropped,
// lines that are no property are ignored; the other cards are still read. A UTF-16
// file is read through a UTF-8 copy, at most one and a half times its size.
namespace Contacts::VCardReader {

// The longest unfolded line kept; longer ones (say a photo of many megabytes) are
// dropped without being held in memory.
inline constexpr qsizetype maximumLineLength = 8 * 1024 * 1024;

struct Result {
    QList<Contact> contacts;   // in the file's order
    int skippedCards = 0;      // cards without END
    int droppedProperties = 0; // properties read without their unreadable value
    bool blank = true;         // nothing but white space and byte-order marks
    bool stopped = false;      // `stop` came before the end: the cards after it are missing
};

// `stop` is looked at before each card, so that a large file need not be read to
// its end by someone who no longer wants it.
[[nodiscard]] Result read(QByteArrayView data, const std::stop_token& stop = {});

} // namespace Contacts::VCardReader
