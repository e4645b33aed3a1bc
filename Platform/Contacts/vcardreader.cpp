#include "vcardreader.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <optional>

namespace Contacts::VCardReader {

namespace {

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() && qstrnicmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool equalsNoCase(QByteArrayView text, QByteArrayView other) {
    return text.size() == other.size() && qstrnicmp(text.data(), other.data(), other.size()) == 0;
}

bool isFoldingBlank(char c) {
    return c == ' ' || c == '\t';
}

// Physical lines of the data. A line ends at LF, at a run of CRs before LF (phones
// export CR CR LF) or at a run of CRs alone (old Mac files, and pieces of them pasted
// into others), so that no CR stays at the end of a value. Collapsing a run of CRs
// also keeps a file of nothing but CRs linear.
class LineCursor {
public:
    explicit LineCursor(QByteArrayView data) : m_data(data) {}

    [[nodiscard]] bool atEnd() const { return m_position >= m_data.size(); }

    [[nodiscard]] QByteArrayView peek() const {
        qsizetype unused = 0;
        return lineAt(m_position, unused);
    }

    QByteArrayView next() {
        qsizetype after = 0;
        const QByteArrayView line = lineAt(m_position, after);
        m_position = after;
        return line;
    }

private:
    QByteArrayView lineAt(qsizetype start, qsizetype& after) const {
        const char* data = m_data.data();
        const qsizetype size = m_data.size();
        if (start >= size) {
            after = size;
            return {};
        }
        // The next LF is looked for once, not once per line, so that a file of CR
        // lines is not searched to its end over and over.
        if (m_nextLineFeed < start) {
            const void* found = std::memchr(data + start, '\n', size_t(size - start));
            m_nextLineFeed = found ? static_cast<const char*>(found) - data : size;
        }
        const void* carriageReturn = std::memchr(data + start, '\r', size_t(m_nextLineFeed - start));
        const qsizetype end =
            carriageReturn ? static_cast<const char*>(carriageReturn) - data : m_nextLineFeed;
        after = end;
        while (after < size && data[after] == '\r')
            ++after;
        if (after < size && data[after] == '\n')
            ++after;
        return m_data.sliced(start, end - start);
    }

    QByteArrayView m_data;
    qsizetype m_position = 0;
    mutable qsizetype m_nextLineFeed = -1;
};

// UTF-16 files (some address books and organizers save them) are read as their UTF-8
// text; everything else is read as it is. Without a byte-order mark the card syntax
// gives UTF-16 away, being ASCII: a file begins "BEGIN:VCARD", units with a zero high
// byte; after a stray first line, such units are still a good share of the rest.
std::optional<QStringConverter::Encoding> utf16Encoding(QByteArrayView data) {
    if (data.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (data.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    constexpr qsizetype headUnits = 4;
    const qsizetype units = qMin<qsizetype>(data.size(), 4096) / 2;
    bool littleEndianHead = units >= headUnits;
    bool bigEndianHead = units >= headUnits;
    for (qsizetype i = 0; i < qMin(units, headUnits); ++i) {
        littleEndianHead = littleEndianHead && data[2 * i] != 0 && data[2 * i + 1] == 0;
        bigEndianHead = bigEndianHead && data[2 * i] == 0 && data[2 * i + 1] != 0;
    }
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < units; ++i) {
        evenZeros += data[2 * i] == 0;
        oddZeros += data[2 * i + 1] == 0;
    }
    // Zero bytes on both sides are binary garbage, not text.
    if (littleEndianHead || (oddZeros > 0 && oddZeros * 4 >= units && evenZeros * 8 <= oddZeros))
        return QStringConverter::Utf16LE;
    if (bigEndianHead || (evenZeros > 0 && evenZeros * 4 >= units && oddZeros * 8 <= evenZeros))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QByteArray utf8Text(QByteArrayView data, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding); // drops the byte-order mark, keeps an odd last byte to itself
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Sized for the worst case (three bytes per unit) without touching it: the pages
    // past what is written are never made real, so the copy costs what it holds. The
    // text goes through in chunks, so no second copy of the whole file is made.
    QByteArray result(encoder.requiredSpace(data.size() / 2 + 1), Qt::Uninitialized);
    char* out = result.data();
    constexpr qsizetype chunkSize = 64 * 1024;
    QString units(decoder.requiredSpace(chunkSize) + 1, Qt::Uninitialized);
    qsizetype carried = 0; // a high surrogate whose low half is in the next chunk
    for (qsizetype start = 0; start < data.size(); start += chunkSize) {
        const QByteArrayView chunk = data.sliced(start, qMin(chunkSize, data.size() - start));
        const qsizetype count = decoder.appendToBuffer(units.data() + carried, chunk) - units.constData();
        const bool more = start + chunk.size() < data.size();
        carried = more && count > 0 && units.at(count - 1).isHighSurrogate() ? 1 : 0;
        out = encoder.appendToBuffer(out, QStringView(units).first(count - carried));
        if (carried)
            units[0] = units.at(count - 1);
    }
    result.truncate(out - result.constData());
    return result;
}

// The part of a content line before its value, up to the first ':' outside quotes.
qsizetype valueSeparator(QByteArrayView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

bool isQuotedPrintable(QByteArrayView line) {
    const qsizetype colon = valueSeparator(line);
    const QByteArrayView head = colon < 0 ? line : line.first(colon);
    for (qsizetype i = 0; i + 16 <= head.size(); ++i) {
        if (startsWithNoCase(head.sliced(i), "QUOTED-PRINTABLE"))
            return true;
    }
    return false;
}

// One unfolded content line: a view into the data when it was not folded,
// otherwise the joined copy. `tooLong` when it passed maximumLineLength.
struct LogicalLine {
    QByteArrayView text;
    QByteArray joined;
    bool tooLong = false;
};

LogicalLine nextLogicalLine(LineCursor& cursor) {
    LogicalLine result;
    result.text = cursor.next();
    bool usingCopy = false;
    qsizetype length = result.text.size();
    if (length > maximumLineLength)
        result.tooLong = true;
    auto append = [&](QByteArrayView part) {
        if (result.tooLong)
            return;
        if (length + part.size() > maximumLineLength) {
            result.tooLong = true;
            result.joined = QByteArray();
            usingCopy = false;
            return;
        }
        if (!usingCopy) {
            result.joined = result.text.toByteArray();
            usingCopy = true;
        }
        result.joined.append(part);
        length += part.size();
    };
    std::optional<bool> quotedPrintable;
    while (!cursor.atEnd()) {
        const QByteArrayView next = cursor.peek();
        const QByteArrayView current = usingCopy ? QByteArrayView(result.joined) : result.text;
        if (!result.tooLong && current.endsWith('=') && !equalsNoCase(next, "END:VCARD")) {
            if (!quotedPrintable)
                quotedPrintable = isQuotedPrintable(current);
            if (*quotedPrintable) {
                // A soft line break of quoted-printable: the '=' goes, the next line follows as it is.
                if (!usingCopy) {
                    result.joined = result.text.toByteArray();
                    usingCopy = true;
                }
                result.joined.chop(1);
                --length;
                append(cursor.next());
                continue;
            }
        }
        if (next.isEmpty() || !isFoldingBlank(next[0]))
            break;
        append(cursor.next().sliced(1));
    }
    if (usingCopy)
        result.text = result.joined;
    if (result.tooLong)
        result.text = {};
    return result;
}

struct Parameters {
    QByteArray encoding; // lower-case: "b", "base64", "quoted-printable" or empty
    QByteArray charset;
    bool isURI = false;
};

QByteArrayView unquoted(QByteArrayView value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.sliced(1, value.size() - 2);
    return value;
}

Parameters parseParameters(QByteArrayView head) {
    Parameters result;
    qsizetype start = 0;
    bool quoted = false;
    auto handle = [&](QByteArrayView parameter) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0) {
            // vCard 2.1 writes bare values: "QUOTED-PRINTABLE", "BASE64", "WORK".
            if (equalsNoCase(parameter, "QUOTED-PRINTABLE") || equalsNoCase(parameter, "BASE64") ||
                equalsNoCase(parameter, "B"))
                result.encoding = parameter.toByteArray().toLower();
            return;
        }
        const QByteArrayView name = parameter.first(equals).trimmed();
        const QByteArrayView value = unquoted(parameter.sliced(equals + 1).trimmed());
        if (equalsNoCase(name, "ENCODING"))
            result.encoding = value.toByteArray().toLower();
        else if (equalsNoCase(name, "CHARSET"))
            result.charset = value.toByteArray();
        else if (equalsNoCase(name, "VALUE"))
            result.isURI = equalsNoCase(value, "uri") || equalsNoCase(value, "url");
    };
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            if (i > start)
                handle(head.sliced(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(QByteArrayView value) {
    QByteArray result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '=' && i + 2 < value.size()) {
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                result.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

QString decodeCharacters(QByteArrayView bytes, const QByteArray& charset) {
    if (!charset.isEmpty() && !equalsNoCase(charset, "UTF-8")) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Older address books wrote their own code page without saying so.
    QStringDecoder windows("windows-1252");
    if (windows.isValid())
        return windows.decode(bytes);
    return QString::fromLatin1(bytes);
}

QString decodeText(QByteArrayView value, const Parameters& parameters) {
    if (parameters.encoding == "quoted-printable")
        return decodeCharacters(decodeQuotedPrintable(value), parameters.charset);
    return decodeCharacters(value, parameters.charset);
}

// Undoes the text escapes: \n (and \N) is a line break, \\ \, \; \: stand for the character.
QString unescaped(QStringView text) {
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
                result.append(QLatin1Char('\n'));
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';') ||
                next == QLatin1Char(':')) {
                result.append(next);
                ++i;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

// The components of a structured value, split at ';' that are not escaped.
QList<QStringView> components(QStringView text) {
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text[i] == QLatin1Char(';')) {
            result.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.sliced(start));
    return result;
}

std::optional<QByteArray> decodeBase64(QByteArrayView text) {
    QByteArray compact(text.size(), Qt::Uninitialized);
    char* out = compact.data();
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            *out++ = c;
    }
    compact.truncate(out - compact.constData());
    if (compact.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding |
                                                               QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.isEmpty())
        return std::nullopt;
    return std::move(decoded.decoded);
}

// The photo's bytes; absent when the value is unreadable or refers elsewhere (a URL,
// which is never fetched). `unreadable` tells the two apart.
std::optional<QByteArray> decodePhoto(QByteArrayView value, const Parameters& parameters, bool& unreadable) {
    unreadable = false;
    std::optional<QByteArray> data;
    if (parameters.encoding == "b" || parameters.encoding == "base64") {
        data = decodeBase64(value);
    } else if (startsWithNoCase(value, "data:")) {
        const qsizetype comma = value.indexOf(',');
        if (comma < 0) {
            unreadable = true;
            return std::nullopt;
        }
        const QByteArrayView meta = value.sliced(5, comma - 5);
        const QByteArrayView payload = value.sliced(comma + 1);
        if (meta.size() >= 7 && equalsNoCase(meta.last(7), ";base64"))
            data = decodeBase64(payload);
        else if (!payload.isEmpty())
            data = QByteArray::fromPercentEncoding(payload.toByteArray());
    } else {
        return std::nullopt;
    }
    unreadable = !data.has_value();
    return data;
}

struct CardBuilder {
    bool hasName = false;
    QString givenName;
    QString familyName;
    QString formattedName;
    QList<PhoneNumber> phoneNumbers;
    QStringList emailAddresses;
    std::optional<QByteArray> imageData;

    Contact build() && {
        Contact contact;
        if (hasName && (!givenName.isEmpty() || !familyName.isEmpty())) {
            contact.givenName = std::move(givenName);
            contact.familyName = std::move(familyName);
        } else {
            // A card without N (or with an empty one, as written for companies) goes by FN.
            contact.givenName = std::move(formattedName);
        }
        contact.phoneNumbers = std::move(phoneNumbers);
        contact.emailAddresses = std::move(emailAddresses);
        contact.imageData = std::move(imageData);
        return contact;
    }
};

enum class Property { other, begin, end, name, formattedName, telephone, email, photo };

Property propertyOf(QByteArrayView name) {
    // A group prefix ("item1.TEL") belongs to the address book that wrote it.
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    switch (name.size()) {
    case 1:
        return equalsNoCase(name, "N") ? Property::name : Property::other;
    case 2:
        return equalsNoCase(name, "FN") ? Property::formattedName : Property::other;
    case 3:
        if (equalsNoCase(name, "TEL"))
            return Property::telephone;
        return equalsNoCase(name, "END") ? Property::end : Property::other;
    case 5:
        if (equalsNoCase(name, "EMAIL"))
            return Property::email;
        if (equalsNoCase(name, "PHOTO"))
            return Property::photo;
        return equalsNoCase(name, "BEGIN") ? Property::begin : Property::other;
    default:
        return Property::other;
    }
}

QString stripScheme(QString text, QLatin1StringView scheme) {
    if (text.startsWith(scheme, Qt::CaseInsensitive))
        text.remove(0, scheme.size());
    return text.trimmed();
}

// BEGIN and END name the card; a stray folded line glued onto them does not undo the card.
bool isVCardMarker(QByteArrayView value) {
    return startsWithNoCase(value.trimmed(), "VCARD");
}

} // namespace

Result read(QByteArrayView data, const std::stop_token& stop) {
    Result result;
    QByteArray transcoded;
    const std::optional<QStringConverter::Encoding> utf16 = utf16Encoding(data);
    if (utf16) {
        transcoded = utf8Text(data, *utf16);
        data = transcoded;
    }
    LineCursor cursor(data);
    std::optional<CardBuilder> card;

    while (!cursor.atEnd()) {
        const LogicalLine line = nextLogicalLine(cursor);
        if (line.tooLong) {
            result.blank = false;
            if (card)
                ++result.droppedProperties;
            continue;
        }
        QByteArrayView text = line.text;
        // Files joined into one keep each one's byte-order mark at the start of a line.
        if (text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3);
        if (result.blank && !text.trimmed().isEmpty())
            result.blank = false;
        if (text.isEmpty() || isFoldingBlank(text[0]))
            continue; // a blank line, or a continuation with nothing to continue
        const qsizetype colon = valueSeparator(text);
        if (colon <= 0)
            continue; // not a property: garbage between or inside cards
        const QByteArrayView head = text.first(colon);
        const qsizetype semicolon = head.indexOf(';');
        const QByteArrayView name = semicolon < 0 ? head : head.first(semicolon);
        const Property property = propertyOf(name.trimmed());
        if (property == Property::other)
            continue;
        const QByteArrayView value = text.sliced(colon + 1);

        if (property == Property::begin) {
            if (isVCardMarker(value)) {
                if (stop.stop_requested()) {
                    result.stopped = true;
                    return result;
                }
                if (card)
                    ++result.skippedCards;
                card.emplace();
            }
            continue;
        }
        if (property == Property::end) {
            if (card && isVCardMarker(value)) {
                result.contacts.append(std::move(*card).build());
                card.reset();
            }
            continue;
        }
        if (!card)
            continue;

        Parameters parameters = semicolon < 0 ? Parameters{} : parseParameters(head.sliced(semicolon + 1));
        // Read from UTF-16, plain text is Unicode whatever it declares; only the bytes
        // that quoted-printable spells out are in the declared character set.
        if (utf16 && parameters.encoding != "quoted-printable")
            parameters.charset.clear();
        switch (property) {
        case Property::name: {
            const QString decoded = decodeText(value, parameters);
            const QList<QStringView> parts = components(decoded);
            card->hasName = true;
            card->familyName = unescaped(parts.value(0));
            card->givenName = unescaped(parts.value(1));
            break;
        }
        case Property::formattedName:
            card->formattedName = unescaped(decodeText(value, parameters));
            break;
        case Property::telephone: {
            const QString number =
                stripScheme(unescaped(decodeText(value, parameters)), QLatin1StringView("tel:"));
            if (!number.isEmpty())
                card->phoneNumbers.append(PhoneNumber(number));
            break;
        }
        case Property::email: {
            const QString address =
                stripScheme(unescaped(decodeText(value, parameters)), QLatin1StringView("mailto:"));
            if (!address.isEmpty())
                card->emailAddresses.append(address);
            break;
        }
        case Property::photo: {
            if (card->imageData)
                break;
            bool unreadable = false;
            card->imageData = decodePhoto(value, parameters, unreadable);
            if (unreadable)
                ++result.droppedProperties;
            break;
        }
        case Property::other:
        case Property::begin:
        case Property::end:
            break;
        }
    }
    if (card)
        ++result.skippedCards;
    return result;
}

} // namespace Contacts::VCardReader
