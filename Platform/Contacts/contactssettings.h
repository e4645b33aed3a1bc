#pragma once

#include "defaults.h"

#include <QString>

// Where the address book lives and how its phone numbers are read.
//
//   addressBookFolder   the folder of .vcf files (searched recursively); "~" is the
//                       home folder. Empty: ~/.local/share/contacts. The environment
//                       variable VELK_CONTACTS_DIR, when set and not empty, wins.
//   phoneNumberRegion   the two-letter region (ISO 3166, e.g. "US", "DE") in which a
//                       number written without country code is read. Empty: the
//                       region of the system locale.
namespace Contacts::Settings {

inline const Defaults::Key<QString> addressBookFolder{QStringLiteral("addressBookFolder"), QString(),
                                                      Defaults::Domain::configuration};
inline const Defaults::Key<QString> phoneNumberRegion{QStringLiteral("phoneNumberRegion"), QString(),
                                                      Defaults::Domain::configuration};

inline constexpr const char* folderEnvironmentVariable = "VELK_CONTACTS_DIR";

// The address-book folder in force: the environment variable, the setting, the default.
[[nodiscard]] QString configuredFolder();
// The region in force, upper-case; "ZZ" (unknown) when neither the setting nor the
// locale names one.
[[nodiscard]] QString configuredRegion();

} // namespace Contacts::Settings
