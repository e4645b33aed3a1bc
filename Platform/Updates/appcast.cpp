/*
 * Parses an RSS update feed into a list of release items and picks the one with the highest
 * version. parse walks the rss, channel and item levels with one QXmlStreamReader; every helper
 * consumes exactly the element it starts on, so the caller's loop stays at its own level. readItem
 * takes plain RSS children and version-namespace children, uses enclosure attributes only as a
 * fallback, and resolves links against the feed's address. Items without a version are dropped.
 */
#include "appcast.h"

#include "versioncomparison.h"

#include <QXmlStreamReader>

namespace {

// Converted once so each element's namespace is compared without building a new string.
const QString versionNamespace = QString::fromLatin1(Appcast::versionNamespace);

bool isVersioned(const QXmlStreamReader& reader, QLatin1String name) {
    return reader.namespaceUri() == versionNamespace && reader.name() == name;
}

// Requires an empty namespace, so a "title" or "link" element from another namespace falls through
// and is skipped.
bool isPlain(const QXmlStreamReader& reader, QLatin1String name) {
    return reader.namespaceUri().isEmpty() && reader.name() == name;
}

// StrictMode makes malformed text yield an invalid URL instead of a corrected one. Invalid or
// empty text gives an empty QUrl, which pageURL then rejects. A relative link such as "notes.html"
// resolves next to the feed file.
QUrl linkFromText(const QString& text, const QUrl& feedURL) {
    const QUrl link(text.trimmed(), QUrl::StrictMode);
    if (!link.isValid() || link.isEmpty())
        return {};
    return feedURL.isValid() ? feedURL.resolved(link) : link;
}

// Called with the reader on an item's start tag; the loop ends at its end tag.
// IncludeChildElements keeps markup inside a text element from raising a reader error. A repeated
// element overwrites the earlier value.
AppcastItem readItem(QXmlStreamReader& reader, const QUrl& feedURL) {
    AppcastItem item;
    QString enclosureVersion;
    QString enclosureShortVersion;
    while (reader.readNextStartElement()) {
        if (isPlain(reader, QLatin1String("title"))) {
            item.title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isPlain(reader, QLatin1String("link"))) {
            item.link = linkFromText(reader.readElementText(QXmlStreamReader::IncludeChildElements), feedURL);
        } else if (isVersioned(reader, QLatin1String("version"))) {
            item.version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isVersioned(reader, QLatin1String("shortVersionString"))) {
            item.shortVersionString =
                reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isVersioned(reader, QLatin1String("releaseNotesLink"))) {
            item.releaseNotesLink =
                linkFromText(reader.readElementText(QXmlStreamReader::IncludeChildElements), feedURL);
        } else if (isPlain(reader, QLatin1String("enclosure"))) {
            // Enclosure values are held aside and applied only after the loop, so an item's own
            // version elements win whichever comes first.
            const QXmlStreamAttributes attributes = reader.attributes();
            enclosureVersion =
                attributes.value(versionNamespace, QLatin1String("version")).trimmed().toString();
            enclosureShortVersion =
                attributes.value(versionNamespace, QLatin1String("shortVersionString")).trimmed().toString();
            // Skipping also consumes any content of the enclosure, leaving the reader at the
            // item's level.
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.shortVersionString.isEmpty())
        item.shortVersionString = enclosureShortVersion;
    return item;
}

} // namespace

// Tries the page link first, then the release notes. A URL such as "http:foo" has no host and is
// refused.
std::optional<QUrl> AppcastItem::pageURL() const {
    for (const QUrl& candidate : {link, releaseNotesLink}) {
        const QString scheme = candidate.scheme().toLower();
        if (candidate.isValid() && !candidate.host().isEmpty() &&
            (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            return candidate;
    }
    return std::nullopt;
}

Appcast Appcast::parse(const QByteArray& xml, const QUrl& feedURL) {
    QXmlStreamReader reader(xml);
    Appcast appcast;
    bool sawChannel = false;

    // The root must be a plain rss element. When the reader itself failed, the XML error and its
    // line are reported; a well-formed HTML page instead gets "not an RSS feed".
    if (!reader.readNextStartElement() || !isPlain(reader, QLatin1String("rss"))) {
        if (reader.hasError())
            throw UpdateError(QStringLiteral("The update feed is not valid XML (line %1: %2).")
                                  .arg(reader.lineNumber())
                                  .arg(reader.errorString()));
        throw UpdateError(QStringLiteral("The update feed is not an RSS feed."));
    }
    while (reader.readNextStartElement()) {
        if (!isPlain(reader, QLatin1String("channel"))) {
            reader.skipCurrentElement();
            continue;
        }
        // Every channel is read, and their items are appended in document order.
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (isPlain(reader, QLatin1String("item"))) {
                AppcastItem item = readItem(reader, feedURL);
                if (!item.version.isEmpty())
                    appcast.m_items.append(std::move(item));
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Reading on to the end catches a document that breaks off after the channel.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        throw UpdateError(QStringLiteral("The update feed is not valid XML (line %1: %2).")
                              .arg(reader.lineNumber())
                              .arg(reader.errorString()));
    // A channel with no usable items is not an error here and yields an empty list.
    if (!sawChannel)
        throw UpdateError(QStringLiteral("The update feed has no channel."));
    return appcast;
}

// Only a strictly greater version replaces the current pick, so among equal versions the first in
// the feed wins. An empty list gives nullopt.
std::optional<AppcastItem> Appcast::newestItem() const {
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : m_items) {
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    return newest;
}
