#include "defaultsstore.h"

// Both domains are opened together, so the move of old settings is done before
// either is read.
struct DefaultsStore::Domains {
    DefaultsStore standard{applicationName};
    DefaultsStore configuration{configurationName};

    Domains() {
        for (const QString& name : configurationNamesOnceStandard()) {
            if (!standard.contains(name))
                continue;
            // A value already in the configuration was set after an earlier move;
            // the one in the old file is stale.
            if (!configuration.contains(name))
                configuration.setValue(name, standard.value(name));
            standard.remove(name);
        }
    }

    static Domains& shared() {
        static Domains domains;
        return domains;
    }
};

DefaultsStore& DefaultsStore::standard() {
    return Domains::shared().standard;
}

DefaultsStore& DefaultsStore::configuration() {
    return Domains::shared().configuration;
}

DefaultsStore& DefaultsStore::forDomain(Defaults::Domain domain) {
    return domain == Defaults::Domain::configuration ? configuration() : standard();
}

const QStringList& DefaultsStore::configurationNamesOnceStandard() {
    static const QStringList names{
        QStringLiteral("addressBookFolder"),      QStringLiteral("phoneNumberRegion"),
        QStringLiteral("chatCompletionsBaseURL"), QStringLiteral("symmetricKeyString"),
        QStringLiteral("encryptedAPIKey"),        QStringLiteral("analyticsProjectToken"),
        QStringLiteral("analyticsAPIHost"),       QStringLiteral("updateFeedURL"),
    };
    return names;
}

DefaultsStore::DefaultsStore(const char* fileBaseName)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(organizationName),
                 QString::fromLatin1(fileBaseName)) {}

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
