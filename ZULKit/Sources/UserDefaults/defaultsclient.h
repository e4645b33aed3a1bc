#pragma once

#include "defaultsprotocol.h"
#include "logger.h"

#include <memory>

#ifndef Q_MOC_RUN

// The settings client over the application's standard domain (DefaultsStore).
class DefaultsClient final : public DefaultsProtocol {
public:
    static constexpr const char* category = "UserDefaultsClient";

    explicit DefaultsClient(Logger logger) : m_logger(std::move(logger)) {}

    void removeAll() const override;

    [[nodiscard]] const Logger& logger() const { return m_logger; }

protected:
    [[nodiscard]] QVariant storedValue(const QString& name) const override;
    void store(const QString& name, const QVariant& value) const override;
    QMetaObject::Connection observeStored(const QString& name, QObject* context,
                                          std::function<void()> changed) const override;
    void logChange(const QString& name, const QString& description) const override;

private:
    Logger m_logger;
};

// The registry key `defaults`. Any DefaultsProtocol implementation may be registered.
struct DefaultsKey {
    using Value = std::shared_ptr<const DefaultsProtocol>;
    static constexpr const char* name = "defaults";

    // One client per process, built on first use; also the preview value.
    static Value liveValue();
    // A client like the live one whose building reports that it stands in for a
    // value the test did not provide.
    static Value testValue();
};

#endif // Q_MOC_RUN
