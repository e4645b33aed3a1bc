#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Utf8 {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool isValid(QByteArrayView bytes);

// The text the bytes spell in UTF-8, or nothing when they are not well-formed.
// Unlike QString::fromUtf8, which substitutes replacement characters.
[[nodiscard]] std::optional<QString> decode(QByteArrayView bytes);

} // namespace Utf8
