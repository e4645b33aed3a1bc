#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

// Why an update check could not tell whether a newer version exists: the feed
// could not be fetched, or what came back is not a usable feed.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

// One release announced by the feed.
struct AppcastItem {
    QString title;
    // The machine version the running application is compared against.
    QString version;
    // The version as people see it; empty when the feed gives none.
    QString shortVersionString;
    // The release's web page and its notes, resolved against the feed's address.
    QUrl link;
    QUrl releaseNotesLink;

    // What the user is shown as the version.
    [[nodiscard]] QString displayVersion() const {
        return shortVersionString.isEmpty() ? version : shortVersionString;
    }
    // The page the user may open for this release: its web page, else its notes.
    // Only web addresses qualify, so a feed cannot make us hand a local file or
    // another application's scheme to the desktop.
    [[nodiscard]] std::optional<QUrl> pageURL() const;

    bool operator==(const AppcastItem&) const = default;
};

// An RSS update feed: <rss><channel><item>… with the release's version given by a
// "sparkle:version" element of the item or attribute of its enclosure.
class Appcast {
public:
    static constexpr const char* versionNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

    // Reads a feed; throws UpdateError when it is not well-formed XML or not an RSS
    // channel. Items without a version are left out.
    static Appcast parse(const QByteArray& xml, const QUrl& feedURL = {});

    [[nodiscard]] const QList<AppcastItem>& items() const { return m_items; }
    // The item with the highest version, if any.
    [[nodiscard]] std::optional<AppcastItem> newestItem() const;

private:
    QList<AppcastItem> m_items;
};
