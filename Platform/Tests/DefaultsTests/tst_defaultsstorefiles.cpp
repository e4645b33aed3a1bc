#include "defaultsstore.h"
#include "fiforescue.h"
#include "logger.h"
#include "testsupport.h"
#include "unfinishedwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The keys and values of a settings file as its bytes on disk have them, not as a
// QSettings of this process remembers them (it also remembers what it failed to write).
QMap<QString, QString> onDisk(const QString& path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('['))
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Ways a settings file cannot be written that hold for root too, who may write
// whatever file modes say.
enum class Fault { none, folderIsAFile, folderAtTheName };

bool plant(Fault fault, const QString& path) {
    switch (fault) {
    case Fault::none:
        return QDir().mkpath(QFileInfo(path).path());
    case Fault::folderIsAFile:
        return writeFile(QFileInfo(path).path(), "not a folder");
    case Fault::folderAtTheName:
        return QDir().mkpath(path);
    }
    return false;
}

bool clear(Fault fault, const QString& path) {
    switch (fault) {
    case Fault::none:
        return true;
    case Fault::folderIsAFile:
        return QFile::remove(QFileInfo(path).path()) && QDir().mkpath(QFileInfo(path).path());
    case Fault::folderAtTheName:
        return QDir().rmdir(path);
    }
    return false;
}

QStringList errors(const LogCapture& log) {
    QStringList texts;
    for (const LogEntry& entry : log.entries(QStringLiteral("Defaults")))
        if (entry.level == LogLevel::Error)
            texts.append(entry.text);
    return texts;
}

bool isFifo(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// What else is in a settings file's folder: new files of writes left behind.
QStringList besides(const QString& path) {
    QStringList names = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeOne(QFileInfo(path).fileName());
    return names;
}

// How a settings file stands before a write, each kind beside the others in its own
// folder: <root>/config/VELK.conf, and what a link there leads to in <root>/elsewhere.
enum class Place { none, newFolder, file, linkElsewhere, linkToNothing };

struct Change {
    QString name;
    std::optional<QVariant> value; // none: removed
};
using Changes = QList<Change>;

bool lay(const QString& root, Place place, const QByteArray& contents, int mode) {
    const QString path = root + QStringLiteral("/config/VELK.conf");
    const QString elsewhere = root + QStringLiteral("/elsewhere/settings.conf");
    switch (place) {
    case Place::none:
        return QDir().mkpath(root + QStringLiteral("/config"));
    case Place::newFolder:
        return QDir().mkpath(root);
    case Place::file:
        return writeFile(path, contents) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
    case Place::linkElsewhere:
        if (!writeFile(elsewhere, contents) ||
            ::chmod(QFile::encodeName(elsewhere).constData(), mode_t(mode)) != 0)
            return false;
        [[fallthrough]];
    case Place::linkToNothing:
        return QDir().mkpath(root + QStringLiteral("/config")) &&
               QDir().mkpath(root + QStringLiteral("/elsewhere")) &&
               ::symlink("../elsewhere/settings.conf", QFile::encodeName(path).constData()) == 0;
    }
    return false;
}

// Everything a write may touch under `root`: what is at the settings file's name, where
// a link leads, the mode and bytes of the file, and every name in both folders.
QString describe(const QString& root) {
    const QString path = root + QStringLiteral("/config/VELK.conf");
    QStringList lines;
    const QFileInfo info(path);
    if (info.isSymLink())
        lines << QStringLiteral("a link to %1").arg(QDir(root).relativeFilePath(info.symLinkTarget()));
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0)
        lines << QStringLiteral("mode %1").arg(target.st_mode & 07777, 0, 8);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        lines << QString::fromLatin1(file.readAll().toPercentEncoding("[]=\n\\\"", "\n"));
    for (const QString& folder : {QStringLiteral("config"), QStringLiteral("elsewhere")})
        lines << folder + QStringLiteral(": ") +
                     QDir(root + QLatin1Char('/') + folder)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                         .join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

constexpr int keysChangedBeforeQuitting = 200;
// The status a child quits with, which the end must keep.
constexpr int quitStatus = 3;
// Whom the tests make a child process when they run as root, whom modes do not stop.
constexpr uid_t aUser = 65534;

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Changes)

// The store on the file system as it is: files that cannot be written, things at a
// file's name that are not files, and the end of the process.
class DefaultsStoreFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWriteThatFailsIsNotTakenAsWritten_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("its folder is a file") << Fault::folderIsAFile << QStringLiteral("not a folder");
        QTest::newRow("a folder at its name") << Fault::folderAtTheName << QStringLiteral("it is a folder");
    }
    void aWriteThatFailsIsNotTakenAsWritten() {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("VELK/configuration.conf"));
        QVERIFY(plant(fault, path));
        LogCapture log;
        {
            DefaultsStore store(path);
            for (int i = 0; i < 5; ++i) {
                store.setValue(QStringLiteral("key%1").arg(i), QStringLiteral("value%1").arg(i));
                QVERIFY(!store.waitForWrites());
            }
            // Still the values of this run.
            QCOMPARE(store.value(QStringLiteral("key3")).toString(), QStringLiteral("value3"));
            // Said once, with the file and why, however often it failed.
            const QStringList said = errors(log);
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(path) && said.first().contains(reason), qPrintable(said.first()));

            // Once the file can be written, the next write brings every change of the
            // run to it, those that failed before too.
            QVERIFY(clear(fault, path));
            store.setValue(QStringLiteral("key5"), QStringLiteral("value5"));
            QVERIFY(store.waitForWrites());
            QCOMPARE(onDisk(path).size(), 6);
            QCOMPARE(onDisk(path).value(QStringLiteral("key0")), QStringLiteral("value0"));
        }
        QCOMPARE(errors(log).size(), 1);
    }

    // Updating from a version that kept the configuration in VELK.conf: the old
    // copies go only once configuration.conf holds them on disk, or the sealed key
    // and the chat address would be lost with a configuration that cannot be written.
    void theMoveLeavesTheOldFileUntilTheNewOneHoldsTheValues_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("written") << Fault::none;
        QTest::newRow("its folder is a file") << Fault::folderIsAFile;
        QTest::newRow("a folder at its name") << Fault::folderAtTheName;
    }
    void theMoveLeavesTheOldFileUntilTheNewOneHoldsTheValues() {
        QFETCH(Fault, fault);
        QTemporaryDir home;
        const QString standardPath = home.filePath(QStringLiteral("VELK/VELK.conf"));
        const QString configurationPath = home.filePath(QStringLiteral("configuration/configuration.conf"));
        QMap<QString, QString> configured;
        QByteArray old = "[General]\nsortOption=Alphabetical\n";
        for (const QString& name : DefaultsStore::configurationNamesOnceStandard()) {
            configured.insert(name, name + QStringLiteral("Value"));
            old += name.toUtf8() + '=' + name.toUtf8() + "Value\n";
        }
        QVERIFY(writeFile(standardPath, old));
        QVERIFY(plant(fault, configurationPath));
        {
            DefaultsStore standard(standardPath);
            DefaultsStore configuration(configurationPath);
            DefaultsStore::moveConfigurationSettings(standard, configuration);
            for (auto value = configured.cbegin(); value != configured.cend(); ++value)
                QCOMPARE(configuration.value(value.key()).toString(), value.value());
            QCOMPARE(configuration.waitForWrites(), fault == Fault::none);
            QVERIFY(standard.waitForWrites());
        }
        QMap<QString, QString> left = configured;
        if (fault == Fault::none) {
            QCOMPARE(onDisk(configurationPath), configured);
            left.clear();
        }
        left.insert(QStringLiteral("sortOption"), QStringLiteral("Alphabetical"));
        QCOMPARE(onDisk(standardPath), left);
    }

    // The store stands for a QSettings on the file: a write leaves the file as that
    // QSettings would, byte for byte, with the file's mode and a link written through,
    // and nothing left beside it.
    void aWriteLeavesTheFileAsQSettingsWould_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("mode");
        QTest::addColumn<Changes>("changes");
        const QByteArray one = "[General]\na=1\n";
        const Changes changeOne{{QStringLiteral("a"), QStringLiteral("2")}};
        const QStringList texts{QStringLiteral("{\"id\":\"5B1C\",\"messages\":[{\"text\":\"Hi, \\\"you\\\"; "
                                               "see = that\\n\"}],\"contact\":null}"),
                                QStringLiteral("  a leading space"),
                                QStringLiteral("\u00fcn\u00efc\u00f6d\u00e9 \u2713"), QStringLiteral("@at"),
                                QString()};
        QTest::newRow("a new file") << Place::none << QByteArray() << 0
                                    << Changes{{QStringLiteral("uid"), QStringLiteral("A1B2")},
                                               {QStringLiteral("sortOption"), QStringLiteral("Alphabetical")},
                                               {QStringLiteral("count"), 3}};
        QTest::newRow("a new folder") << Place::newFolder << QByteArray() << 0
                                      << Changes{{QStringLiteral("uid"), QStringLiteral("A1B2")}};
        QTest::newRow("keys out of order")
            << Place::file << QByteArray("[General]\nzeta=1\nalpha=2\nmiddle=3\n") << 0644
            << Changes{{QStringLiteral("alpha"), QStringLiteral("changed")},
                       {QStringLiteral("added"), QStringLiteral("new")}};
        QTest::newRow("a removed key")
            << Place::file << QByteArray("[General]\nzeta=1\nalpha=2\n") << 0644
            << Changes{{QStringLiteral("zeta"), std::nullopt}, {QStringLiteral("beta"), QStringLiteral("3")}};
        QTest::newRow("every key removed")
            << Place::file << one << 0644 << Changes{{QStringLiteral("a"), std::nullopt}};
        QTest::newRow("a section") << Place::file << QByteArray("[zgroup]\nkey=2\n\n[General]\nb=1\n") << 0644
                                   << Changes{{QStringLiteral("agroup/other"), QStringLiteral("3")},
                                              {QStringLiteral("a"), QStringLiteral("0")}};
        QTest::newRow("texts it escapes") << Place::none << QByteArray() << 0
                                          << Changes{{QStringLiteral("messageGroups"), texts},
                                                     {QStringLiteral("text"), QStringLiteral("a, b")},
                                                     {QStringLiteral("data"), QByteArray("\0\1bin", 5)}};
        QTest::newRow("a file of mode 0640") << Place::file << one << 0640 << changeOne;
        QTest::newRow("a read-only file") << Place::file << one << 0444 << changeOne;
        QTest::newRow("a link to a file elsewhere") << Place::linkElsewhere << one << 0600 << changeOne;
        QTest::newRow("a link to nothing yet") << Place::linkToNothing << QByteArray() << 0 << changeOne;
    }
    void aWriteLeavesTheFileAsQSettingsWould() {
        QFETCH(Place, place);
        QFETCH(QByteArray, contents);
        QFETCH(int, mode);
        QFETCH(Changes, changes);
        QTemporaryDir folder;
        const QString byStore = folder.filePath(QStringLiteral("store"));
        const QString byQSettings = folder.filePath(QStringLiteral("qsettings"));
        QVERIFY(lay(byStore, place, contents, mode));
        QVERIFY(lay(byQSettings, place, contents, mode));
        {
            DefaultsStore store(byStore + QStringLiteral("/config/VELK.conf"));
            for (const Change& change : changes) {
                if (change.value)
                    store.setValue(change.name, *change.value);
                else
                    store.remove(change.name);
            }
            QVERIFY(store.waitForWrites());
        }
        {
            QSettings settings(byQSettings + QStringLiteral("/config/VELK.conf"), QSettings::NativeFormat);
            for (const Change& change : changes) {
                if (change.value)
                    settings.setValue(change.name, *change.value);
                else
                    settings.remove(change.name);
            }
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        QCOMPARE(describe(byStore), describe(byQSettings));
    }

    // Modes that stop a user: a file the user may not write (read-only, or another
    // user's) is not replaced, and a file that could not be read when the store was made
    // loses nothing this run did not change once it can be. Run by a child process as a
    // user, since root may read and write anything.
    void filesTheUserMayNotReadOrWrite_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("theUsers");
        QTest::addColumn<QString>("laterMode");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("keysOnDisk");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a read-only file") << 0444 << true << QString() << QStringLiteral("0")
                                          << QStringList{"kept"} << QStringLiteral("Permission denied");
        QTest::newRow("another user's file") << 0644 << false << QString() << QStringLiteral("0")
                                             << QStringList{"kept"} << QStringLiteral("Permission denied");
        QTest::newRow("a file readable only later")
            << 0200 << true << QStringLiteral("600") << QStringLiteral("0 1")
            << QStringList{"added", "kept", "more"} << QStringLiteral("could not be read: Permission denied");
    }
    void filesTheUserMayNotReadOrWrite() {
        QFETCH(int, mode);
        QFETCH(bool, theUsers);
        QFETCH(QString, laterMode);
        QFETCH(QString, written);
        QFETCH(QStringList, keysOnDisk);
        QFETCH(QString, reason);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("VELK/VELK.conf"));
        QVERIFY(writeFile(path, "[General]\nkept=1\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        if (::geteuid() == 0) {
            QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0755) == 0);
            QVERIFY(::chown(QFile::encodeName(QFileInfo(path).path()).constData(), aUser, aUser) == 0);
            if (theUsers)
                QVERIFY(::chown(QFile::encodeName(path).constData(), aUser, aUser) == 0);
        } else if (!theUsers) {
            QSKIP("Only root makes a file of another user");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELK_CHANGE_AS_A_USER"), path);
        environment.insert(QStringLiteral("VELK_LATER_MODE"), laterMode);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(said.first(), written);
        QVERIFY2(said.size() > 1 && said.at(1).contains(reason), qPrintable(said.join(QLatin1Char('\n'))));
        QCOMPARE(onDisk(path).keys(), keysOnDisk);
        QCOMPARE(onDisk(path).value(QStringLiteral("kept")), QStringLiteral("1"));
        QCOMPARE(besides(path), QStringList());
    }

    // Opening a FIFO for reading waits for a writer, for good: the store must not
    // open one, and goes on with its values in memory.
    void filesThatAreNotFilesAreNotOpened_data() {
        QTest::addColumn<QString>("fifo");
        QTest::addColumn<QString>("link");
        QTest::newRow("a FIFO at its name") << QStringLiteral("VELK.conf") << QString();
        QTest::newRow("a link to a FIFO") << QStringLiteral("elsewhere") << QStringLiteral("VELK.conf");
        QTest::newRow("a FIFO at its lock's name") << QStringLiteral("VELK.conf.lock") << QString();
    }
    void filesThatAreNotFilesAreNotOpened() {
        QFETCH(QString, fifo);
        QFETCH(QString, link);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("VELK.conf"));
        TestSupport::FifoRescue rescue(folder.filePath(fifo));
        if (!link.isEmpty())
            QVERIFY(QFile::link(rescue.path(), folder.filePath(link)));
        LogCapture log;
        {
            DefaultsStore store(path);
            store.setValue(QStringLiteral("sortOption"), QStringLiteral("Alphabetical"));
            QVERIFY(!store.waitForWrites());
            store.setValue(QStringLiteral("uid"), QStringLiteral("A1B2"));
            QVERIFY(!store.waitForWrites());
            QCOMPARE(store.value(QStringLiteral("sortOption")).toString(), QStringLiteral("Alphabetical"));
        }
        QVERIFY2(!rescue.release(), "the store waited in the FIFO");
        QVERIFY(isFifo(rescue.path()));
        const QStringList said = errors(log);
        QVERIFY(!said.isEmpty());
        QCOMPARE(QSet<QString>(said.cbegin(), said.cend()).size(), said.size());
        for (const QString& line : said)
            QVERIFY2(line.contains(QStringLiteral("a FIFO")), qPrintable(line));
    }

    // The writer is slow (held back here, so that nothing is written before the
    // end): what was changed just before the process quits is written as it ends.
    void changesMadeJustBeforeQuittingAreWritten() {
        QTemporaryDir configHome;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("VELK_CHANGE_AND_QUIT"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        for (const QString& name : {QStringLiteral("VELK"), QStringLiteral("configuration")}) {
            const QMap<QString, QString> written =
                onDisk(configHome.filePath(QStringLiteral("VELK/%1.conf").arg(name)));
            QCOMPARE(written.size(), keysChangedBeforeQuitting);
            QCOMPARE(written.value(QStringLiteral("key199")), QStringLiteral("value199"));
        }
    }

    // A large file takes a write seconds: the end must not wait for a write of values
    // changed since (held here for as long as the test runs), only write the latest,
    // and the older write must not land after it.
    void theEndDoesNotWaitForASupersededWrite() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("VELK.conf"));
        DefaultsStore store(path);
        store.setValue(QStringLiteral("kept"), QStringLiteral("yes"));
        QVERIFY(store.waitForWrites());
        store.holdWrites(true);
        store.setValue(QStringLiteral("state"), QStringLiteral("older"));
        QTRY_VERIFY_WITH_TIMEOUT(store.writeHeld(), 60000);
        QVERIFY(!UnfinishedWork::any());
        store.setValue(QStringLiteral("state"), QStringLiteral("newer"));
        // The held write is now work that may outlive the event loop.
        QVERIFY(UnfinishedWork::any());

        QVERIFY(store.finishWrites());
        QVERIFY(store.writeHeld());
        const QMap<QString, QString> latest{{QStringLiteral("kept"), QStringLiteral("yes")},
                                            {QStringLiteral("state"), QStringLiteral("newer")}};
        QCOMPARE(onDisk(path), latest);
        QCOMPARE(besides(path), QStringList());

        store.holdWrites(false);
        QTRY_VERIFY_WITH_TIMEOUT(!UnfinishedWork::any(), 60000);
        QVERIFY(store.waitForWrites());
        QCOMPARE(onDisk(path), latest);
        QCOMPARE(besides(path), QStringList());
    }

    // The same at the end of a process: it ends while the older write is still held,
    // with its own status, its latest settings on disk, and no new file left beside them.
    void aQuitDoesNotWaitForASupersededWrite() {
        QTemporaryDir configHome;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("VELK_CHANGE_AND_QUIT"), QStringLiteral("superseded"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), quitStatus);

        const QString path = configHome.filePath(QStringLiteral("VELK/VELK.conf"));
        QCOMPARE(onDisk(path).value(QStringLiteral("state")), QStringLiteral("newer"));
        QCOMPARE(besides(path), QStringList());
    }
};

// The child of changesMadeJustBeforeQuittingAreWritten: changes both domains and
// quits the way the application does, leaving its event loop.
static int changeAndQuit(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        for (DefaultsStore* store : {&DefaultsStore::standard(), &DefaultsStore::configuration()}) {
            store->holdWrites(true);
            for (int i = 0; i < keysChangedBeforeQuitting; ++i)
                store->setValue(QStringLiteral("key%1").arg(i), QStringLiteral("value%1").arg(i));
        }
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

// The child of aQuitDoesNotWaitForASupersededWrite: quits while the writer is held in
// the middle of a write of values changed since.
static int quitDuringASupersededWrite(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        DefaultsStore& store = DefaultsStore::standard();
        store.holdWrites(true);
        store.setValue(QStringLiteral("state"), QStringLiteral("older"));
        if (!QTest::qWaitFor([&store] { return store.writeHeld(); }, 60000)) {
            QCoreApplication::exit(1);
            return;
        }
        store.setValue(QStringLiteral("state"), QStringLiteral("newer"));
        QCoreApplication::exit(quitStatus);
    });
    return QCoreApplication::exec();
}

// The child of filesTheUserMayNotReadOrWrite: changes the store as a user, and once
// more after the file's mode is changed, if it is. Says whether each change was
// written, then the errors logged.
static int changeAsAUser(int argc, char** argv) {
    if (::geteuid() == 0 && (::setgid(aUser) != 0 || ::setuid(aUser) != 0))
        return 2;
    QCoreApplication app(argc, argv);
    const QString path = qEnvironmentVariable("VELK_CHANGE_AS_A_USER");
    bool later = false;
    const int laterMode = qEnvironmentVariable("VELK_LATER_MODE").toInt(&later, 8);
    LogCapture log;
    QStringList written;
    {
        DefaultsStore store(path);
        store.setValue(QStringLiteral("added"), QStringLiteral("2"));
        written << QString::number(store.waitForWrites());
        if (later) {
            if (::chmod(QFile::encodeName(path).constData(), mode_t(laterMode)) != 0)
                return 3;
            store.setValue(QStringLiteral("more"), QStringLiteral("3"));
            written << QString::number(store.waitForWrites());
        }
    }
    std::fputs(
        qPrintable((QStringList{written.join(QLatin1Char(' '))} + errors(log)).join(QLatin1Char('\n'))),
        stdout);
    return 0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("VELK_CHANGE_AS_A_USER"))
        return changeAsAUser(argc, argv);
    if (qEnvironmentVariable("VELK_CHANGE_AND_QUIT") == QLatin1String("superseded"))
        return quitDuringASupersededWrite(argc, argv);
    if (qEnvironmentVariableIsSet("VELK_CHANGE_AND_QUIT"))
        return changeAndQuit(argc, argv);
    TestSupport::prepareTestProcess();
    QCoreApplication app(argc, argv);
    DefaultsStoreFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_defaultsstorefiles.moc"
