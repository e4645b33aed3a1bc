#include "defaultsstore.h"

#include "logger.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
        // Registered once the domains exist, so called before they are destroyed.
        [[maybe_unused]] static const int ending = ::on_exit(&Domains::processEnds, &domains);
        return domains;
    }

    // As the process exits, before the domains and the statics made before them (Qt's
    // own among them) are destroyed: the settings go on disk. A superseded write left
    // running reads those statics, which exit would destroy under it: the process ends
    // here instead, with its status.
    static void processEnds(int status, void* shared) {
        auto& domains = *static_cast<Domains*>(shared);
        (void)domains.standard.finishWrites();
        (void)domains.configuration.finishWrites();
        if (domains.standard.supersededWriteRuns() || domains.configuration.supersededWriteRuns()) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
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

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Six letters and digits, as QTemporaryFile names its files.
QString fileSuffix() {
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(characters[QRandomGenerator::global()->bounded(int(sizeof characters) - 1)]);
    return suffix;
}

} // namespace

DefaultsStore::DefaultsStore(QString fileName)
    : m_fileName(std::move(fileName)), m_writerSuffix(fileSuffix()), m_endSuffix(fileSuffix()),
      m_writer([this] { writeChanges(); }) {
    // Made before the application's stores are, the logger outlives them: a write
    // at the end of the process may still have something to say.
    logger();
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_loaded; });
}

DefaultsStore::~DefaultsStore() {
    (void)finishWrites();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        // A held write the end left running holds superseded values: let go, it ends.
        m_held = false;
    }
    m_condition.notify_all();
    m_writer.join();
}

namespace {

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

// Where a write puts its file: at the settings file's name or, through symbolic links,
// where they lead (a loop of links: at the name), as QSaveFile does.
QString landingPlace(const QString& fileName) {
    QFileInfo file(fileName);
    for (int links = 0; file.isSymLink(); ++links) {
        if (links == 128)
            return fileName;
        file.setFile(file.symLinkTarget());
    }
    return file.filePath();
}

// An empty new file at `path`, with the mode the file it replaces has; a file in a new
// place gets what QSettings gives a file it makes.
bool makeNewFile(const QString& path, const QString& replaced) {
    const QByteArray native = QFile::encodeName(path);
    // A name of this store's own: anything there is left by a write that did not end.
    ::unlink(native.constData());
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    const QFileInfo old(replaced);
    return old.exists() ? QFile::setPermissions(path, old.permissions())
                        : QFile::setPermissions(path, QFileInfo(path).permissions() | QFile::ReadOwner |
                                                          QFile::WriteOwner);
}

} // namespace

// Every value, as of a number of changes.
struct DefaultsStore::Snapshot {
    QHash<QString, QVariant> values;
    std::uint64_t changes = 0;
};

void DefaultsStore::report(std::string_view format, const QString& problem) {
    // One line per reason, not one per write: a disk that stays full would
    // otherwise fill the log with the same words.
    {
        std::lock_guard lock(m_mutex);
        if (m_reported.contains(problem))
            return;
        m_reported.insert(problem);
    }
    logger().error(format, m_fileName, problem);
}

void DefaultsStore::load() {
    QHash<QString, QVariant> values;
    bool unread = false;
    if (const QString problem = RegularFile::problem(m_fileName); !problem.isEmpty()) {
        report("Settings file %{public}s is not used: %{public}s; this run keeps its settings in memory",
               problem);
    } else {
        const QSettings settings(m_fileName, QSettings::NativeFormat);
        for (const QString& name : settings.allKeys())
            values.insert(name, settings.value(name));
        if (settings.status() == QSettings::AccessError) {
            unread = true;
            report("Settings file %{public}s could not be read: %{public}s; the settings start from their "
                   "defaults",
                   readProblem(m_fileName));
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_values = std::move(values);
        m_unread = unread;
        m_loaded = true;
    }
    m_condition.notify_all();
}

// A file that could not be read when the store was made may be readable now. Writing
// only this run's values over it would lose what it holds: what this run did not change
// is taken from it first. Empty when that is done; otherwise why not.
QString DefaultsStore::adoptUnreadFile() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_unread)
            return {};
    }
    const QSettings settings(m_fileName, QSettings::NativeFormat);
    const QStringList keys = settings.allKeys();
    if (settings.status() == QSettings::AccessError)
        return writeProblem(m_fileName);
    QStringList adopted;
    {
        std::lock_guard lock(m_mutex);
        // Taken in by another write meanwhile.
        if (!m_unread)
            return {};
        for (const QString& name : keys) {
            if (!m_changedUnread.contains(name)) {
                m_values.insert(name, settings.value(name));
                adopted.append(name);
            }
        }
        m_unread = false;
        m_changedUnread.clear();
    }
    for (const QString& name : std::as_const(adopted))
        Q_EMIT valueChanged(name);
    return {};
}

// The writer thread: reads the file, then writes after each change.
void DefaultsStore::writeChanges() {
    load();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock,
                             [this] { return m_ending || (m_changes > m_startedChanges && !m_endWriting); });
            if (m_ending)
                return;
        }
        write(Writer::thread);
    }
}

void DefaultsStore::write(Writer writer) {
    const QString unreadProblem = adoptUnreadFile();
    Snapshot snapshot;
    {
        std::lock_guard lock(m_mutex);
        // The end took over, or wrote everything, while the writer woke.
        if (writer == Writer::thread && (m_endWriting || m_changes <= m_startedChanges))
            return;
        snapshot = {m_values, m_changes};
        m_startedChanges = std::max(m_startedChanges, m_changes);
        if (writer == Writer::thread)
            m_writing = m_changes;
    }

    // Empty once the file is in place or a newer write was there first; otherwise why not.
    QString newFile;
    const auto land = [&]() -> QString {
        if (!unreadProblem.isEmpty())
            return unreadProblem;
        if (QString problem = notAFile(m_fileName); !problem.isEmpty())
            return problem;
        // As QSettings: a new file gets its folder made, and an existing one is written
        // over only when it may be read and written.
        const QFileInfo file(m_fileName);
        if (file.exists()) {
            const int descriptor =
                ::open(QFile::encodeName(m_fileName).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0)
                return writeProblem(m_fileName);
            ::close(descriptor);
        } else if (!QDir().mkpath(file.absolutePath())) {
            return writeProblem(m_fileName);
        }
        const QString place = landingPlace(m_fileName);
        newFile = place + (writer == Writer::thread ? m_writerSuffix : m_endSuffix);
        if (writer == Writer::thread) {
            std::lock_guard lock(m_mutex);
            m_writingFile = newFile;
        }
        if (!makeNewFile(newFile, place))
            return writeProblem(m_fileName);
        {
            QSettings settings(newFile, QSettings::NativeFormat);
            for (auto value = snapshot.values.cbegin(); value != snapshot.values.cend(); ++value)
                settings.setValue(value.key(), value.value());
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return writeProblem(m_fileName);
        }
        if (writer == Writer::thread) {
            std::unique_lock lock(m_mutex);
            m_writeHeld = m_held;
            m_condition.wait(lock, [this] { return !m_held; });
            m_writeHeld = false;
        }

        const std::lock_guard landing(m_landing);
        {
            std::lock_guard lock(m_mutex);
            if (snapshot.changes <= m_writtenChanges)
                return {};
        }
        if (QString problem = notAFile(m_fileName); !problem.isEmpty())
            return problem;
        // The lock QSettings takes while it writes the file: another process writing
        // it with QSettings is not cut into.
        QLockFile fileLock(m_fileName + QStringLiteral(".lock"));
        if (!fileLock.lock())
            return writeProblem(m_fileName);
        if (::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(place).constData()) != 0)
            return writeProblem(m_fileName);
        newFile.clear();
        std::lock_guard lock(m_mutex);
        m_writtenChanges = snapshot.changes;
        return {};
    };
    const QString problem = land();
    if (!newFile.isEmpty())
        ::unlink(QFile::encodeName(newFile).constData());

    QString supersededFile;
    {
        std::lock_guard lock(m_mutex);
        m_triedChanges = std::max(m_triedChanges, snapshot.changes);
        if (writer == Writer::thread) {
            m_writing = 0;
            m_writingFile.clear();
            m_superseded.reset();
        } else if (m_writing != 0 && m_writtenChanges >= snapshot.changes) {
            // The writer's write of older values can no longer land: its file goes now,
            // in case the process ends before that write does.
            supersededFile = m_writingFile;
        }
    }
    m_condition.notify_all();
    if (!supersededFile.isEmpty()) {
        ::unlink(QFile::encodeName(supersededFile).constData());
        ::unlink(QFile::encodeName(supersededFile + QStringLiteral(".lock")).constData());
    }
    if (!problem.isEmpty())
        report(
            "Settings file %{public}s cannot be written: %{public}s; changes are kept in memory until it can",
            problem);
}

void DefaultsStore::change(const QString& name, std::optional<QVariant> value) {
    {
        std::lock_guard lock(m_mutex);
        if (value)
            m_values.insert(name, *value);
        else
            m_values.remove(name);
        if (m_unread)
            m_changedUnread.insert(name);
        ++m_changes;
        // The write under way no longer holds the latest values.
        if (m_writing != 0 && !m_superseded)
            m_superseded.emplace();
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

bool DefaultsStore::finishWrites() {
    std::uint64_t made = 0;
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return !m_endWriting; });
        made = m_changes;
        if (m_writtenChanges >= made)
            return true;
        if (m_writing >= made) {
            // The write under way holds every change: the last change's write.
            m_held = false;
            m_condition.notify_all();
            m_condition.wait(lock, [this, made] { return m_triedChanges >= made && !m_endWriting; });
            if (m_writtenChanges >= made)
                return true;
        }
        // Nothing under way holds the latest values, or it failed: written here, once
        // more, without waiting for a write of older values.
        m_endWriting = true;
    }
    write(Writer::end);
    bool written = false;
    {
        std::lock_guard lock(m_mutex);
        m_endWriting = false;
        written = m_writtenChanges >= made;
    }
    m_condition.notify_all();
    return written;
}

bool DefaultsStore::supersededWriteRuns() const {
    std::lock_guard lock(m_mutex);
    return m_superseded.has_value();
}

bool DefaultsStore::writeHeld() const {
    std::lock_guard lock(m_mutex);
    return m_writeHeld;
}

void DefaultsStore::holdWrites(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_held = hold;
    }
    m_condition.notify_all();
}
