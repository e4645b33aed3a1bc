/*
 * Converts "**" pairs into bold tags, escapes all other text as HTML, and turns newlines into
 * <br>.
 */
#include "inlinemarkup.h"

QString styledTextFromInlineMarkup(const QString& text) {
    static const QString marker = QStringLiteral("**");
    QString result;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(marker, position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(marker, open + marker.size());
        // Without a closing marker the rest, lone "**" included, is escaped verbatim: "a **b"
        // stays as written.
        if (open < 0 || close < 0) {
            result += text.mid(position).toHtmlEscaped();
            break;
        }
        result += text.mid(position, open - position).toHtmlEscaped();
        result += QStringLiteral("<b>") +
                  text.mid(open + marker.size(), close - open - marker.size()).toHtmlEscaped() +
                  QStringLiteral("</b>");
        position = close + marker.size();
    }
    result.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return result;
}
