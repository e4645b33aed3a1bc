#include "defaultsstore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

#include <algorithm>

DefaultsStore& DefaultsStore::standard() {
    static DefaultsStore store;
    return store;
}

DefaultsStore::DefaultsStore() : m_writer([this] { writeChanges(); }) {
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
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(organizationName),
                       QString::fromLatin1(applicationName));
    {
        std::lock_guard lock(m_mutex);
        for (const QString& name : settings.allKeys())
            m_values.insert(name, settings.value(name));
        m_fileName = settings.fileName();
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
    std::lock_guard lock(m_mutex);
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
