/*
 * Builds a DomainError. Its what() text is formatted once from the domain, code and description,
 * and is kept in the runtime_error base.
 */
#include "domainerror.h"

namespace {

QString describe(const QString& domain, int code, const std::optional<QString>& localizedDescription) {
    // For ("ChatClient", 1, no description) this gives: Error Domain=ChatClient Code=1 "(null)".
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
        .arg(domain)
        .arg(code)
        .arg(localizedDescription.value_or(QStringLiteral("(null)")));
}

} // namespace

DomainError::DomainError(QString domain, int code, std::optional<QString> localizedDescription)
    : std::runtime_error(describe(domain, code, localizedDescription).toStdString()),
      m_domain(std::move(domain)), m_code(code), m_localizedDescription(std::move(localizedDescription)) {}
