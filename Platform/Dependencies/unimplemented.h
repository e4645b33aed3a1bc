#pragma once

#include "issuereporting.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

// What a record client's default operation throws after reporting the issue.
class UnimplementedError : public std::runtime_error {
public:
    explicit UnimplementedError(const QString& operation)
        : std::runtime_error(("Unimplemented: '" + operation + "'").toStdString()), m_operation(operation) {}

    [[nodiscard]] const QString& operation() const { return m_operation; }

private:
    QString m_operation;
};

namespace detail {

inline void reportUnimplemented(const QString& operation) {
    reportIssue(QStringLiteral("Unimplemented: '%1'").arg(operation));
}

template <typename Signature>
struct UnimplementedFactory;

// Synchronous operations: those with a result report and throw; those without
// one cannot fail and only report.
template <typename R, typename... Args>
struct UnimplementedFactory<R(Args...)> {
    static std::function<R(Args...)> make(QString operation) {
        return [operation](Args...) -> R {
            reportUnimplemented(operation);
            if constexpr (!std::is_void_v<R>)
                throw UnimplementedError(operation);
        };
    }
};

// Asynchronous operations report when called and fail when awaited.
template <typename T, typename... Args>
struct UnimplementedFactory<QCoro::Task<T>(Args...)> {
    static std::function<QCoro::Task<T>(Args...)> make(QString operation) {
        return [operation](Args...) -> QCoro::Task<T> {
            reportUnimplemented(operation);
            throw UnimplementedError(operation);
            if constexpr (std::is_void_v<T>)
                co_return;
            else
                co_return T{};
        };
    }
};

} // namespace detail

// The default operation of a record client, e.g.
//     _fetchAll = unimplemented<QCoro::Task<QList<Message>>()>("MessagesFetcher.fetchAll");
template <typename Signature>
std::function<Signature> unimplemented(const QString& operation) {
    return detail::UnimplementedFactory<Signature>::make(operation);
}
