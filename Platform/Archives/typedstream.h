#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Reads typedstream archives, the non-keyed archive format that the Messages
// database still uses for message bodies.
//
// The format in brief: a header (streamer version 4, the signature "streamtyped"
// for little-endian or "typedstream" for big-endian data, a system version), then
// groups of values, each introduced by its type encoding ("@", "iI", "+", ...).
// Integers are one signed byte, or a tag (0x81, 0x82, 0x87) and 2, 4 or 8 bytes,
// signed or unsigned as their type says (lengths are unsigned); 0x83 introduces
// raw floating-point bytes. Strings that recur (type encodings, class names) are
// written once after the "new" tag 0x84 and later referred to by number; objects,
// classes and C strings share a second numbered table. 0x85 is nil and 0x86 ends
// an object's fields. A new object names its class chain (name and version of
// each class up to a root or a known class) and then writes its fields as groups.
// Every group is self-describing, so objects of unknown classes are read through
// without knowing their classes.
namespace TypedStream {

// The plain string of the attributed string (NSAttributedString or a subclass)
// that is the archive's first object. Its first field must be a string object
// (NSString or a subclass) holding UTF-8 bytes. Nothing when the bytes are no
// typedstream, the first object is of another class, or the archive is malformed
// anywhere up to the end of that object.
[[nodiscard]] std::optional<QString> attributedStringText(QByteArrayView data);

} // namespace TypedStream
