#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Reads keyed archives: binary property lists whose "$objects" table holds an
// object graph linked by UIDs, with "$top" naming the root. Only what message
// bodies need is understood: an attributed string at the root and its string.
namespace KeyedArchive {

// The plain string of the attributed string (NSAttributedString or any subclass)
// archived at "$top"/"root"; nothing when the bytes are no keyed archive, the root
// is of another class, or the graph is malformed.
[[nodiscard]] std::optional<QString> attributedStringText(QByteArrayView data);

} // namespace KeyedArchive
