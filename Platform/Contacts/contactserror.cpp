/*
 * Builds the address book's errors, each with its code and a sentence for people, and formats the
 * full domain-and-code text.
 */
#include "contactserror.h"

#include <cstring>

namespace Contacts {

// The sentence also becomes what(), so code that catches std::runtime_error sees the same text.
Error::Error(Code code, QString localizedDescription)
    : std::runtime_error(localizedDescription.toStdString()), m_code(code),
      m_localizedDescription(std::move(localizedDescription)) {}

Error Error::authorizationDenied() {
    return Error(Code::authorizationDenied, QStringLiteral("Access to the address book is not authorized."));
}

Error Error::dataAccess(const QString& folder, int errorNumber) {
    return Error(Code::dataAccessError, QStringLiteral("The address book folder “%1” could not be read: %2.")
                                            .arg(folder, QString::fromLocal8Bit(std::strerror(errorNumber))));
}

// For example, authorizationDenied gives Error Domain=ContactsErrorDomain Code=100 followed by its
// sentence in quotes.
QString Error::description() const {
    return QStringLiteral("Error Domain=ContactsErrorDomain Code=%1 \"%2\"")
        .arg(int(m_code))
        .arg(m_localizedDescription);
}

} // namespace Contacts
