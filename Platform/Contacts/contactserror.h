#pragma once

#include <QString>

#include <stdexcept>

namespace Contacts {

// What the address book's operations throw.
class Error : public std::runtime_error {
public:
    enum class Code {
        // The folder or one of its files could not be read for a reason other than permission.
        dataAccessError = 2,
        // The address book was not authorized (denied, or not set up).
        authorizationDenied = 100,
    };

    Error(Code code, QString localizedDescription);

    static Error authorizationDenied();
    static Error dataAccess(const QString& folder, int errorNumber);

    [[nodiscard]] Code code() const { return m_code; }
    // The sentence shown to people.
    [[nodiscard]] const QString& localizedDescription() const { return m_localizedDescription; }
    // The full text of the error, with its domain and code.
    [[nodiscard]] QString description() const;

private:
    Code m_code;
    QString m_localizedDescription;
};

// Thrown by a look-up whose caller asked it to stop before it had an answer.
class Stopped : public std::runtime_error {
public:
    Stopped() : std::runtime_error("The address-book look-up was stopped.") {}
};

} // namespace Contacts
