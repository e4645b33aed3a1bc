/*
 * Appends typedstream bytes to one buffer in call order. The constructor writes the header, and
 * integer picks the shortest encoding for each value. Shared strings and classes are numbered as
 * they are first written, so a repeat becomes a reference. The writer keeps no stack of open
 * objects: between beginObject and endObject the caller writes the fields as type groups in the
 * order a reader expects, as the two static builders do.
 */
#include "typedstreamwriter.h"

namespace {
constexpr int kTagInteger2 = 0x81;
constexpr int kTagInteger4 = 0x82;
constexpr int kTagInteger8 = 0x87;
constexpr int kTagNew = 0x84;
constexpr int kTagNil = 0x85;
constexpr int kTagEndOfObject = 0x86;
constexpr int kFirstReference = -110;
} // namespace

TypedStreamWriter::TypedStreamWriter() {
    rawByte(4);
    integer(11);
    m_data.append("streamtyped");
    integer(1000);
}

// Picks the shortest form that holds the value: one byte for -110 to 127, otherwise a tag followed
// by 2, 4 or 8 little-endian bytes. For example, 300 is written as the two-byte tag, then 0x2C,
// then 0x01.
void TypedStreamWriter::integer(qint64 value) {
    if (value >= -110 && value <= 127) {
        rawByte(int(value) & 0xFF);
    } else if (value >= -32768 && value <= 32767) {
        rawByte(kTagInteger2);
        rawByte(int(value) & 0xFF);
        rawByte(int(value >> 8) & 0xFF);
    } else if (value >= -2147483648LL && value <= 2147483647LL) {
        rawByte(kTagInteger4);
        for (int i = 0; i < 4; ++i)
            rawByte(int(value >> (8 * i)) & 0xFF);
    } else {
        rawByte(kTagInteger8);
        for (int i = 0; i < 8; ++i)
            rawByte(int(value >> (8 * i)) & 0xFF);
    }
}

// Table number n is written as -110 + n, so numbers 0 to 237 fit in one byte.
void TypedStreamWriter::reference(int number) {
    integer(kFirstReference + number);
}

void TypedStreamWriter::sharedString(std::string_view string) {
    const QByteArray key(string.data(), qsizetype(string.size()));
    if (const auto it = m_strings.constFind(key); it != m_strings.constEnd()) {
        integer(kFirstReference + *it);
        return;
    }
    // Strings are numbered in the order they are first written, separately from the labels in
    // m_nextLabel. The first "@" gets 0, so every later "@" is written as -110.
    const int number = int(m_strings.size());
    m_strings.insert(key, number);
    rawByte(kTagNew);
    integer(qint64(string.size()));
    m_data.append(key);
}

void TypedStreamWriter::type(std::string_view encoding) {
    sharedString(encoding);
}

void TypedStreamWriter::bytes(QByteArrayView data) {
    integer(data.size());
    m_data.append(data);
}

void TypedStreamWriter::cString(std::string_view string) {
    rawByte(kTagNew);
    // A C string uses up a label, which keeps later class labels in step.
    ++m_nextLabel;
    sharedString(string);
}

void TypedStreamWriter::nil() {
    rawByte(kTagNil);
}

void TypedStreamWriter::beginObject(const QList<Class>& chain) {
    rawByte(kTagNew);
    // The object takes the current label and each new class takes the next one. In
    // attributedString the outer object is 0, its classes are 1 to 3 and the inner object is 4.
    // The inner chain then stops at NSObject with reference(3), which is the integer -107.
    ++m_nextLabel;
    for (const Class& cls : chain) {
        if (const auto it = m_classes.constFind(cls.name); it != m_classes.constEnd()) {
            reference(*it);
            return;
        }
        rawByte(kTagNew);
        m_classes.insert(cls.name, m_nextLabel++);
        sharedString(std::string_view(cls.name.constData(), size_t(cls.name.size())));
        integer(cls.version);
    }
    nil();
}

void TypedStreamWriter::endObject() {
    rawByte(kTagEndOfObject);
}

QByteArray TypedStreamWriter::attributedString(const QString& text) {
    TypedStreamWriter writer;
    writer.type("@");
    writer.beginObject({{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
    writer.type("@");
    writer.beginObject({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}});
    writer.type("+");
    writer.bytes(text.toUtf8());
    writer.endObject();
    // One run: attribute set 1 over the whole text, counted in UTF-16 units.
    writer.type("iI");
    writer.integer(1);
    writer.integer(text.size());
    writer.type("@");
    writer.beginObject({{"NSDictionary", 0}, {"NSObject", 0}});
    writer.type("i");
    writer.integer(1);
    writer.type("@");
    writer.beginObject({{"NSString", 1}, {"NSObject", 0}});
    writer.type("+");
    writer.bytes("__kIMMessagePartAttributeName");
    writer.endObject();
    writer.type("@");
    writer.beginObject({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
    writer.type("*");
    writer.cString("i");
    writer.type("i");
    writer.integer(0);
    // These three calls close the NSNumber, the NSDictionary and the outer attributed string, in
    // that order.
    writer.endObject();
    writer.endObject();
    writer.endObject();
    return writer.data();
}

QByteArray TypedStreamWriter::string(const QString& text) {
    TypedStreamWriter writer;
    writer.type("@");
    writer.beginObject({{"NSString", 1}, {"NSObject", 0}});
    writer.type("+");
    writer.bytes(text.toUtf8());
    writer.endObject();
    return writer.data();
}
