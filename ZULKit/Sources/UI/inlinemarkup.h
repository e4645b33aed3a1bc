#pragma once

#include <QString>

// Turns text with inline emphasis ("**1**. Open System Preferences.\n**2**. ...")
// into the styled text a QML Text shows: "**" pairs become bold, line breaks stay
// line breaks, and everything else is shown literally (markup characters of the
// styled-text format included). An unpaired "**" is kept as written.
QString styledTextFromInlineMarkup(const QString& text);
