#include "defaultsstore.h"

#include "logger.h"
#include "regularfile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const Logger& logger() {
    static const Logger log(QStringLiteral("com.velk.platform"), QStringLiteral("Defaults"));
    return log;
}

} // namespace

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
    // new ones are on disk, so that a process ended meanwhile loses neither. When
    // the configuration cannot be written, the old file keeps them for the next
    // launch; this run has them in memory.
    if (!configuration.waitForWrites())
        return;
    for (const QString& name : moved)
        standard.remove(name);
}

DefaultsStore::DefaultsStore(QString fileName)
    : m_fileName(std::move(fileName)), m_writer([this] { writeChanges(); }) {
    // Made before the application's stores are, the logger outlives them: a write
    // at the end of the process may still have something to say.
    logger();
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

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What QSettings must not open: a FIFO at the file's name, or at the name of the
// lock file it takes while it writes, would hold it in open() for good.
QString notAFile(const QString& fileName) {
    if (QString problem = RegularFile::problem(fileName); !problem.isEmpty())
        return problem;
    const QString lockName = fileName + QStringLiteral(".lock");
    if (QString problem = RegularFile::problem(lockName); !problem.isEmpty())
        return QStringLiteral("its lock file %1: %2").arg(lockName, problem);
    return {};
}

// QSettings tells only that it could not read or write the file; these say why,
// as far as can be seen from outside.
QString readProblem(const QString& fileName) {
    const int descriptor = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return systemError(errno);
    ::close(descriptor);
    return QStringLiteral("it could not be read");
}

QString writeProblem(const QString& fileName) {
    if (QString problem = notAFile(fileName); !problem.isEmpty())
        return problem;
    const QString folder = QFileInfo(fileName).absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(nativeFolder.constData(), &info) != 0)
        return QStringLiteral("its folder %1: %2").arg(folder, systemError(errno));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("its folder %1 is not a folder").arg(folder);
    if (QFileInfo::exists(fileName)) {
        const int descriptor =
            ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return systemError(errno);
        ::close(descriptor);
    }
    // The file is written to a new file beside it, then renamed.
    QTemporaryFile probe(folder + QStringLiteral("/.settings-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("no file can be made in %1: %2").arg(folder, probe.errorString());
    struct statvfs space {};
    if (::statvfs(nativeFolder.constData(), &space) == 0 && space.f_bavail == 0)
        return systemError(ENOSPC);
    return QStringLiteral("it could not be written in full");
}

using Changes = QHash<QString, std::optional<QVariant>>;

// Empty when the changes are on disk; otherwise why not.
QString write(std::unique_ptr<QSettings>& settings, const QString& fileName, const Changes& changes) {
    if (QString problem = notAFile(fileName); !problem.isEmpty())
        return problem;
    // QSettings keeps the first error it meets for good: after one, only a new
    // object tells whether this write worked.
    if (!settings || settings->status() != QSettings::NoError) {
        settings.reset();
        settings = std::make_unique<QSettings>(fileName, QSettings::NativeFormat);
    }
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value())
            settings->setValue(change.key(), *change.value());
        else
            settings->remove(change.key());
    }
    settings->sync();
    // Each change also asked for a later write through the event loop of this
    // thread, which has none; the write is done.
    QCoreApplication::removePostedEvents(settings.get(), QEvent::UpdateRequest);
    return settings->status() == QSettings::NoError ? QString() : writeProblem(fileName);
}

} // namespace

// The writer owns the QSettings object: made, read and written on its thread only,
// so that nobody else ever waits for its file.
void DefaultsStore::writeChanges() {
    // One line per reason, not one per write: a disk that stays full would
    // otherwise fill the log with the same words.
    QSet<QString> reported;
    const auto report = [this, &reported](std::string_view format, const QString& problem) {
        if (reported.contains(problem))
            return;
        reported.insert(problem);
        logger().error(format, m_fileName, problem);
    };

    std::unique_ptr<QSettings> settings;
    QHash<QString, QVariant> values;
    if (const QString problem = RegularFile::problem(m_fileName); !problem.isEmpty()) {
        report("Settings file %{public}s is not used: %{public}s; this run keeps its settings in memory",
               problem);
    } else {
        settings = std::make_unique<QSettings>(m_fileName, QSettings::NativeFormat);
        for (const QString& name : settings->allKeys())
            values.insert(name, settings->value(name));
        if (settings->status() == QSettings::AccessError)
            report("Settings file %{public}s could not be read: %{public}s; the settings start from their "
                   "defaults",
                   readProblem(m_fileName));
    }
    {
        std::lock_guard lock(m_mutex);
        m_values = std::move(values);
        m_loaded = true;
    }
    m_condition.notify_all();

    // Changes whose write failed: they go again with the next ones, and at the end.
    Changes failed;
    for (;;) {
        Changes changes;
        std::uint64_t upTo = 0;
        bool ending = false;
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [this] { return (!m_unwritten.isEmpty() && !m_held) || m_ending; });
            if (m_unwritten.isEmpty() && failed.isEmpty())
                return;
            changes = std::exchange(m_unwritten, {});
            upTo = m_changes;
            ending = m_ending;
        }
        for (auto change = failed.cbegin(); change != failed.cend(); ++change)
            if (!changes.contains(change.key()))
                changes.insert(change.key(), change.value());
        const QString problem = write(settings, m_fileName, changes);
        if (problem.isEmpty()) {
            failed.clear();
        } else {
            report("Settings file %{public}s cannot be written: %{public}s; changes are kept in memory until "
                   "it can",
                   problem);
            failed = std::move(changes);
        }
        {
            std::lock_guard lock(m_mutex);
            m_triedChanges = upTo;
            if (problem.isEmpty())
                m_writtenChanges = upTo;
        }
        m_condition.notify_all();
        if (ending)
            return;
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

bool DefaultsStore::waitForWrites() const {
    std::unique_lock lock(m_mutex);
    const std::uint64_t made = m_changes;
    m_condition.wait(lock, [this, made] { return m_triedChanges >= made; });
    return m_writtenChanges >= made;
}

void DefaultsStore::holdWrites(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_held = hold;
    }
    m_condition.notify_all();
}
