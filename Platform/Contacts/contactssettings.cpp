/*
 * Finds the address-book folder and the phone region, trying the environment first, then the
 * stored setting, then the system locale, then fixed fallbacks.
 */
#include "contactssettings.h"

#include "homefolder.h"

#include <QLocale>

namespace Contacts::Settings {

namespace {

// Trimmed and upper-cased, then kept only when exactly two letters remain: " de " gives "DE",
// while "DEU" or "D1" gives an empty string.
QString validRegion(const QString& text) {
    const QString region = text.trimmed().toUpper();
    if (region.size() != 2 || !region[0].isLetter() || !region[1].isLetter())
        return QString();
    return region;
}

} // namespace

QString configuredFolder() {
    QString folder = qEnvironmentVariable(folderEnvironmentVariable);
    if (folder.isEmpty())
        folder = Defaults::get(addressBookFolder);
    if (folder.isEmpty())
        folder = QStringLiteral("~/.local/share/contacts");
    return expandTilde(folder);
}

QString configuredRegion() {
    if (const QString region = validRegion(Defaults::get(phoneNumberRegion)); !region.isEmpty())
        return region;
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory != QLocale::AnyTerritory) {
        if (const QString region = validRegion(QLocale::territoryToCode(territory)); !region.isEmpty())
            return region;
    }
    // Reached when the setting is empty or malformed and the locale's territory is unset or has no
    // two-letter code.
    return QStringLiteral("ZZ");
}

} // namespace Contacts::Settings
