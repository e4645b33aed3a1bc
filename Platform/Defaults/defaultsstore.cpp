#include "defaultsstore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

// Both domains are opened together, so the move of old settings is done before
// either is read.
struct DefaultsStore::Domains {
    DefaultsStore standard{userFile(applicationName)};
    DefaultsStore configuration{userFile(configurationName)};

    Domains() { moveConfigurationSettings(standard, configuration); }

    // Where QSettings keeps an application's user settings on this system.
    static QString userFile(const char* baseName) {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
               QLatin1String(organizationName) + QLatin1Char('/') + QLatin1String(baseName) +
               QStringLiteral(".conf");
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

void DefaultsStore::moveConfigurationSettings(DefaultsStore& standard, DefaultsStore& configuration) {
    QStringList moved;
    for (const QString& name : configurationNamesOnceStandard()) {
        if (!standard.contains(name))
            continue;
        // A value already in the configuration was set after an earlier move;
        // the one in the old file is stale.
        if (!configuration.contains(name))
            configuration.setValue(name, standard.value(name));
        moved.append(name);
    }
    if (moved.isEmpty())
        return;
    // Each store writes on a thread of its own: the old copies go only once the
    // new ones are on disk, so that a process ended meanwhile loses neither.
    configuration.waitForWrites();
    for (const QString& name : moved)
        standard.remove(name);
}

DefaultsStore::DefaultsStore(QString fileName)
    : m_fileName(std::move(fileName)), m_writer([this] { writeChanges(); }) {
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_loaded; });
}

DefaultsStore::~DefaultsStore() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_held = false;
    }
    m_condition.notify_all();
    m_writer.join();
}

// The writer owns the QSettings object: made, read and written on its thread only,
// so that nobody else ever waits for its file.
void DefaultsStore::writeChanges() {
    QSettings settings(m_fileName, QSettings::NativeFormat);
    {
        std::lock_guard lock(m_mutex);
        for (const QString& name : settings.allKeys())
            m_values.insert(name, settings.value(name));
        m_loaded = true;
    }
    m_condition.notify_all();

    for (;;) {
        QHash<QString, std::optional<QVariant>> changes;
        std::uint64_t upTo = 0;
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [this] { return (!m_unwritten.isEmpty() && !m_held) || m_ending; });
            if (m_unwritten.isEmpty())
                return;
            changes = std::exchange(m_unwritten, {});
            upTo = m_changes;
        }
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (change.value())
                settings.setValue(change.key(), *change.value());
            else
                settings.remove(change.key());
        }
        settings.sync();
        // Each change also asked for a later write through the event loop of this
        // thread, which has none; the write is done.
        QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
        {
            std::lock_guard lock(m_mutex);
            m_writtenChanges = upTo;
        }
        m_condition.notify_all();
    }
}

void DefaultsStore::change(const QString& name, std::optional<QVariant> value) {
    {
        std::lock_guard lock(m_mutex);
        if (value)
            m_values.insert(name, *value);
        else
            m_values.remove(name);
        m_unwritten.insert(name, std::move(value));
        ++m_changes;
    }
    m_condition.notify_all();
    Q_EMIT valueChanged(name);
}

QVariant DefaultsStore::value(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_values.value(name);
}

bool DefaultsStore::contains(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(name);
}

void DefaultsStore::setValue(const QString& name, const QVariant& value) {
    change(name, value);
}

void DefaultsStore::remove(const QString& name) {
    change(name, std::nullopt);
}

QStringList DefaultsStore::keys() const {
    std::lock_guard lock(m_mutex);
    QStringList names = m_values.keys();
    std::sort(names.begin(), names.end());
    return names;
}

void DefaultsStore::removeAll() {
    for (const QString& name : keys())
        remove(name);
}

QString DefaultsStore::fileName() const {
    return m_fileName;
}

void DefaultsStore::waitForWrites() const {
    std::unique_lock lock(m_mutex);
    const std::uint64_t made = m_changes;
    m_condition.wait(lock, [this, made] { return m_writtenChanges >= made; });
}

void DefaultsStore::holdWrites(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_held = hold;
    }
    m_condition.notify_all();
}
