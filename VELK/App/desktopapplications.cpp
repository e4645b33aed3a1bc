/*
 * Finds which installed application handles a link scheme, and reads keys from desktop entry
 * files. defaultHandler builds the scheme's MIME type and walks the mimeapps.list files from
 * mimeAppsLists in order. It reads each file's "Default Applications" entry with iniValue and
 * returns the first listed desktop id that desktopFilePath finds installed. desktopEntryValue uses
 * iniValue on the "Desktop Entry" group. Every file is read again on each call; nothing is cached.
 */
#include "desktopapplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace DesktopApplications {

namespace {

// The value of `key` in `group` of an INI-like file, read by hand because desktop
// files use ';' lists and '/' in keys, which QSettings would take apart.
QString iniValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A later header with the same group name turns matching on again, so every copy of
            // the group is searched; lines before the first header never match.
            inGroup = line.mid(1, line.size() - 2) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first matching line wins, and a line that starts with '=' has no key and is skipped.
        // For example, "x-scheme-handler/sms=chat.desktop;" yields "chat.desktop;".
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The mimeapps.list files in the order the desktop consults them.
QStringList mimeAppsLists() {
    QStringList lists;
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : configDirs) {
        // With XDG_CURRENT_DESKTOP set to "GNOME:Classic", each config dir yields
        // gnome-mimeapps.list, then classic-mimeapps.list, then mimeapps.list.
        for (const QByteArray& desktop : desktops.split(':')) {
            if (!desktop.isEmpty())
                lists << dir + QLatin1Char('/') + QString::fromUtf8(desktop).toLower() +
                             QStringLiteral("-mimeapps.list");
        }
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        lists << dir + QStringLiteral("/mimeapps.list");
    return lists;
}

// Where a desktop file id ("org.example.Chat.desktop") is installed.
std::optional<QString> desktopFilePath(const QString& desktopId) {
    // Only a bare file name: an id never names another folder.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) || desktopId.startsWith(QLatin1Char('.')))
        return std::nullopt;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString path = QDir(dir).filePath(desktopId);
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> defaultHandler(const QString& scheme) {
    const QString mimeType = QStringLiteral("x-scheme-handler/") + scheme;
    for (const QString& list : mimeAppsLists()) {
        const QString value = iniValue(list, QStringLiteral("Default Applications"), mimeType);
        // An id that is listed but not installed is passed over for the next id, and then for the
        // next file.
        for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (auto path = desktopFilePath(id.trimmed()))
                return path;
        }
    }
    return std::nullopt;
}

QString desktopEntryValue(const QString& desktopFile, const QString& key) {
    return iniValue(desktopFile, QStringLiteral("Desktop Entry"), key);
}

} // namespace DesktopApplications
