#pragma once

#include <QString>

#include <optional>

// The desktop's registry of applications (freedesktop.org desktop entries and
// mimeapps.list), as far as the tray item needs it.
namespace DesktopApplications {

// The desktop entry file of the default application for links of this scheme
// ("sms"), when one is registered and installed.
[[nodiscard]] std::optional<QString> defaultHandler(const QString& scheme);

// The value of a key of the "[Desktop Entry]" group of a desktop entry file;
// empty when the file or the key is missing.
[[nodiscard]] QString desktopEntryValue(const QString& desktopFile, const QString& key);

} // namespace DesktopApplications
