#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// An error told by its domain and a small code, with an optional description
// for people (e.g. domain "ChatClient", code 1, "Invalid response format").
class DomainError : public std::runtime_error {
public:
    DomainError(QString domain, int code, std::optional<QString> localizedDescription = std::nullopt);

    [[nodiscard]] const QString& domain() const { return m_domain; }
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] const std::optional<QString>& localizedDescription() const {
        return m_localizedDescription;
    }
    // Textual description: Error Domain=<domain> Code=<code> "<description or (null)>"
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

private:
    QString m_domain;
    int m_code;
    std::optional<QString> m_localizedDescription;
};
