#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <mutex>

// The application's standard settings domain: one QSettings file per user
// ($XDG_CONFIG_HOME/VELK/VELK.conf). Safe to use from any thread; every write is
// announced in-process through valueChanged, which is how typed keys are observed.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* organizationName = "VELK";
    static constexpr const char* applicationName = "VELK";

    // The one store of the process.
    static DefaultsStore& standard();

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
    DefaultsStore();

    mutable std::mutex m_mutex;
    QSettings m_settings;
};
