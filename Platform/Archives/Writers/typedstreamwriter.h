#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <string_view>

// Writes typedstream archives as the system's non-keyed archiver does, for test
// fixtures, benchmarks and the demo home. Not used by the application.
//
// Shared strings and classes are remembered: a type encoding or class written a
// second time becomes a reference, and a class chain stops at the first class
// already written, exactly as real archives do.
class TypedStreamWriter {
public:
    struct Class {
        QByteArray name;
        int version = 0;
    };

    // Writes the header: streamer version 4, "streamtyped", system version 1000.
    TypedStreamWriter();

    // Starts a group of values of the given type encoding ("@", "iI", "+", "*").
    void type(std::string_view encoding);
    void integer(qint64 value);
    // A "+" value: the length, then the bytes.
    void bytes(QByteArrayView data);
    // A "*" value.
    void cString(std::string_view string);
    void nil();
    // A new object of the given class chain, most derived class first; its fields
    // follow as groups until endObject().
    void beginObject(const QList<Class>& chain);
    void endObject();
    // A reference to the object, class or C string with the given table number.
    void reference(int number);

    [[nodiscard]] const QByteArray& data() const { return m_data; }

    // A message body as the Messages app writes it: an NSMutableAttributedString
    // over an NSMutableString, one attribute run covering the text.
    static QByteArray attributedString(const QString& text);
    // An archive whose first object is a plain NSString.
    static QByteArray string(const QString& text);

private:
    void sharedString(std::string_view string);
    void rawByte(int byte) { m_data.append(char(byte)); }

    QByteArray m_data;
    QHash<QByteArray, int> m_strings;
    QHash<QByteArray, int> m_classes;
    int m_nextLabel = 0;
};
