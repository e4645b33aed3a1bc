/*
 * Turns phone-number text into comparison keys and compares them. key() parses the text in the
 * given region with libphonenumber and falls back to the bare digits when parsing fails. Each
 * answer is remembered in a process-wide memory that all threads share under one mutex. matches()
 * compares two keys by their parsed fields when both parsed, and by their digits otherwise. The
 * bucket() overloads give the trailing digits used to narrow which stored numbers are compared.
 */
#include "phonenumbermatching.h"

#include <QHash>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <mutex>

namespace Contacts::PhoneNumberMatching {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Once the memory holds this many keys, it is emptied wholly before the next insertion, which
// bounds its size.
constexpr qsizetype rememberedKeys = 100000;

struct Memory {
    std::mutex mutex;
    QHash<QString, NumberKey> keys;
};

Memory& memory() {
    static Memory instance;
    return instance;
}

// "ext. 12" is a marker, because the dot and space are skipped before the digit; "ext-12" and a
// bare "x" are not markers.
bool isExtensionMarker(QStringView rest) {
    // "x12", "ext 12", "ext. 12", "extension 12": letters followed by the extension's digits.
    qsizetype letters = 0;
    while (letters < rest.size() && rest[letters].isLetter())
        ++letters;
    const QStringView word = rest.first(letters);
    if (word.compare(QLatin1StringView("x"), Qt::CaseInsensitive) != 0 &&
        word.compare(QLatin1StringView("ext"), Qt::CaseInsensitive) != 0 &&
        word.compare(QLatin1StringView("extn"), Qt::CaseInsensitive) != 0 &&
        word.compare(QLatin1StringView("extension"), Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = letters; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c.isDigit())
            return true;
        if (c != QLatin1Char('.') && c != QLatin1Char(':') && !c.isSpace())
            return false;
    }
    return false;
}

// The digits of the number before any extension; nullopt when letters other than
// an extension marker (or a leading "tel:") appear.
std::optional<QByteArray> mainDigits(QStringView text) {
    if (text.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive))
        text = text.sliced(4);
    QByteArray digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // digitValue maps the digits of other scripts to ASCII, so an Arabic-Indic number yields
        // the same digits as its Latin form.
        if (c.isDigit()) {
            digits.append(char('0' + c.digitValue()));
            continue;
        }
        if (c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            break;
        if (c.isLetter()) {
            if (isExtensionMarker(text.sliced(i)))
                break;
            return std::nullopt;
        }
        // A character outside the basic plane rejects the text. Other marks, such as blanks, '+',
        // '-' or '~', are skipped.
        if (c.isHighSurrogate())
            return std::nullopt;
    }
    return digits;
}

bool isPlainMark(QChar c) {
    return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char('/');
}

// The digits of a plain number: digits, blanks and the usual marks (a leading
// plus, hyphens, dots, brackets, slashes). Anything else (letters, '#', ',',
// ';', '~', which libphonenumber may read as a vanity number or an extension)
// gives nullopt: only libphonenumber can tell which digits are the number's.
std::optional<QByteArray> plainDigits(QStringView text) {
    if (text.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive))
        text = text.sliced(4);
    QByteArray digits;
    // '+' passes only before the first digit: "+1 555" gives "1555", while "1+555" gives nullopt.
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(char('0' + c.digitValue()));
        else if (!isPlainMark(c) && !(c == QLatin1Char('+') && digits.isEmpty()))
            return std::nullopt;
    }
    return digits;
}

QByteArray lastDigits(const QByteArray& digits) {
    // A number of at most bucketLength digits is its own bucket; a longer one keeps only its last
    // bucketLength digits.
    return digits.size() <= bucketLength ? digits : digits.right(bucketLength);
}

bool extensionsAgree(const NumberKey& a, const NumberKey& b) {
    return a.extension.isEmpty() || b.extension.isEmpty() || a.extension == b.extension;
}

QByteArray nationalSignificantNumber(const NumberKey& key) {
    PhoneNumber number;
    number.set_country_code(key.countryCode);
    number.set_national_number(key.nationalNumber);
    // The zero count means something only when this flag is set; it puts back the zeros that
    // libphonenumber keeps in front of the national number.
    if (key.italianLeadingZero) {
        number.set_italian_leading_zero(true);
        number.set_number_of_leading_zeros(key.leadingZeros);
    }
    std::string text;
    PhoneNumberUtil::GetInstance()->GetNationalSignificantNumber(number, &text);
    return QByteArray::fromStdString(text);
}

NumberKey readKey(const QString& text, const QString& region) {
    NumberKey result;
    const std::string utf8 = text.toStdString();
    PhoneNumber number;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    if (util->Parse(utf8, region.toStdString(), &number) == PhoneNumberUtil::NO_PARSING_ERROR) {
        result.parsed = true;
        result.countryCode = number.country_code();
        result.nationalNumber = number.national_number();
        result.italianLeadingZero = number.italian_leading_zero();
        result.leadingZeros = number.has_number_of_leading_zeros() ? number.number_of_leading_zeros() : 1;
        result.extension = QByteArray::fromStdString(number.extension());
        result.digits = nationalSignificantNumber(result);
        return result;
    }
    // On a parse failure the key stays unparsed. Text with stray letters gets empty digits, which
    // matches() never accepts.
    result.digits = mainDigits(text).value_or(QByteArray());
    return result;
}

} // namespace

NumberKey key(const QString& text, const QString& region) {
    // A separator character keeps region and text apart in the memory key, so one text read in two
    // regions is remembered twice.
    const QString memoryKey = region + QChar(0x1f) + text;
    Memory& shared = memory();
    {
        std::lock_guard lock(shared.mutex);
        if (const auto found = shared.keys.constFind(memoryKey); found != shared.keys.cend())
            return *found;
    }
    // Parsed outside the lock, so slow parsing never blocks other threads. Two threads may parse
    // the same text at once, and the later insertion replaces an equal key.
    NumberKey result = readKey(text, region);
    std::lock_guard lock(shared.mutex);
    if (shared.keys.size() >= rememberedKeys)
        shared.keys.clear();
    shared.keys.insert(memoryKey, result);
    return result;
}

bool matches(const NumberKey& a, const NumberKey& b) {
    if (!extensionsAgree(a, b))
        return false;
    if (a.parsed && b.parsed) {
        // When both sides parsed, the country code and national number must agree; the count of
        // leading zeros matters only when the zero flag is set.
        return a.countryCode == b.countryCode && a.nationalNumber == b.nationalNumber &&
               a.italianLeadingZero == b.italianLeadingZero &&
               (!a.italianLeadingZero || a.leadingZeros == b.leadingZeros);
    }
    // Without a country code on one side the national numbers decide, as they do
    // when no default region is known.
    return !a.digits.isEmpty() && a.digits == b.digits;
}

// Unlike the key's bucket, this one takes the digits of the text itself, and refuses any text that
// is not a plain number.
std::optional<QByteArray> bucket(QStringView text) {
    const auto digits = plainDigits(text);
    if (!digits)
        return std::nullopt;
    return lastDigits(*digits);
}

QByteArray bucket(const NumberKey& key) {
    return lastDigits(key.digits);
}

} // namespace Contacts::PhoneNumberMatching
