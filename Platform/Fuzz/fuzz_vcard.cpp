#include "phonenumbermatching.h"
#include "vcardreader.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace Contacts;

namespace {

// Whether a look-up of the wanted number compares it with the stored text, as
// the store files and searches numbers: a reading shorter than a bucket is
// compared with every filed number, any other with those under its bucket, and
// both with the numbers filed under none.
bool isCompared(const PhoneNumberMatching::NumberKey& wanted, const QString& stored) {
    const std::optional<QByteArray> filed = PhoneNumberMatching::bucket(stored);
    if (!filed)
        return true;
    if (filed->isEmpty())
        return false;
    const QByteArray searched = PhoneNumberMatching::bucket(wanted);
    return searched.size() < PhoneNumberMatching::bucketLength || *filed == searched;
}

} // namespace

// An address-book file as a folder may hold it; every number on it is then looked
// up against every other, as a sender's handle is against the book.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const VCardReader::Result result =
        VCardReader::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (result.skippedCards < 0 || result.droppedProperties < 0)
        __builtin_trap();

    QStringList numbers;
    for (const Contact& contact : result.contacts) {
        for (const PhoneNumber& number : contact.phoneNumbers) {
            // Bounded, so that one input stays quick whatever it holds.
            if (numbers.size() < 8)
                numbers.append(number.stringValue);
        }
    }
    for (const QString& region : {QStringLiteral("US"), QStringLiteral("IT"), QStringLiteral("ZZ")}) {
        QList<PhoneNumberMatching::NumberKey> keys;
        for (const QString& number : numbers)
            keys.append(PhoneNumberMatching::key(number, region));
        for (qsizetype wanted = 0; wanted < numbers.size(); ++wanted) {
            for (qsizetype stored = 0; stored < numbers.size(); ++stored) {
                const bool match = PhoneNumberMatching::matches(keys[wanted], keys[stored]);
                if (match != PhoneNumberMatching::matches(keys[stored], keys[wanted]))
                    __builtin_trap();
                if (!match)
                    continue;
                // A matching number is never left out of the look-up.
                if (!isCompared(keys[wanted], numbers[stored]))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
