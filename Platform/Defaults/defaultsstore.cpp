#include "defaultsstore.h"

DefaultsStore& DefaultsStore::standard() {
    static DefaultsStore store;
    return store;
}

DefaultsStore::DefaultsStore()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(organizationName),
                 QString::fromLatin1(applicationName)) {}

QVariant DefaultsStore::value(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_settings.value(name);
}

bool DefaultsStore::contains(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_settings.contains(name);
}

void DefaultsStore::setValue(const QString& name, const QVariant& value) {
    {
        std::lock_guard lock(m_mutex);
        m_settings.setValue(name, value);
        // Written through at once: the process may be quit right after a change.
        m_settings.sync();
    }
    Q_EMIT valueChanged(name);
}

void DefaultsStore::remove(const QString& name) {
    {
        std::lock_guard lock(m_mutex);
        m_settings.remove(name);
        m_settings.sync();
    }
    Q_EMIT valueChanged(name);
}

QStringList DefaultsStore::keys() const {
    std::lock_guard lock(m_mutex);
    return m_settings.allKeys();
}

void DefaultsStore::removeAll() {
    for (const QString& name : keys())
        remove(name);
}

QString DefaultsStore::fileName() const {
    std::lock_guard lock(m_mutex);
    return m_settings.fileName();
}
