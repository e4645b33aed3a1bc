#pragma once

#include <QByteArray>
#include <QString>

// Writes keyed archives (binary property lists) of attributed strings, laid out
// as the system's keyed archiver lays them out, for test fixtures, benchmarks and
// the demo home. Not used by the application.
namespace KeyedArchiveWriter {

enum class RootClass { NSAttributedString, NSMutableAttributedString };

// How the attributed string's "NSString" is stored: a plain string in the object
// table, an NSMutableString with "NS.string", or an NSString with UTF-8 "NS.bytes".
enum class StringForm { Plain, MutableString, Bytes };

[[nodiscard]] QByteArray attributedString(const QString& text, RootClass root = RootClass::NSAttributedString,
                                          StringForm form = StringForm::Plain);

// An archive whose root is a plain string (of no attributed-string class).
[[nodiscard]] QByteArray string(const QString& text);

} // namespace KeyedArchiveWriter
