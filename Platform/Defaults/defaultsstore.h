#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <mutex>

namespace Defaults {

// Where a key is kept.
enum class Domain {
    // The application's and the kit's own keys, in VELK.conf: everything
    // "Reset UserDefaults" removes.
    standard,
    // What the user configures (the services, the sealed API key, the address
    // book), in configuration.conf: kept across a reset.
    configuration,
};

} // namespace Defaults

// One settings domain: one QSettings file per user under $XDG_CONFIG_HOME/VELK/.
// Safe to use from any thread; every write is announced in-process through
// valueChanged, which is how typed keys are observed.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* organizationName = "VELK";
    static constexpr const char* applicationName = "VELK";
    static constexpr const char* configurationName = "configuration";

    // The application's standard domain (VELK.conf).
    static DefaultsStore& standard();
    // The user's configuration (configuration.conf).
    static DefaultsStore& configuration();
    static DefaultsStore& forDomain(Defaults::Domain domain);

    // The configuration settings that earlier versions kept in the standard
    // domain. Opening the stores moves each of them over once, so that an update
    // keeps them and a later reset does not remove them.
    [[nodiscard]] static const QStringList& configurationNamesOnceStandard();

    [[nodiscard]] QVariant value(const QString& name) const;
    [[nodiscard]] bool contains(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    void remove(const QString& name);
    [[nodiscard]] QStringList keys() const;
    // Removes every key of the domain, one by one.
    void removeAll();
    // Where the domain is kept on disk.
    [[nodiscard]] QString fileName() const;

Q_SIGNALS:
    void valueChanged(const QString& name);

private:
    explicit DefaultsStore(const char* fileBaseName);
    struct Domains;

    mutable std::mutex m_mutex;
    QSettings m_settings;
};
