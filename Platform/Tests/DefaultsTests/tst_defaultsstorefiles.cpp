#include "defaultsstore.h"
#include "fiforescue.h"
#include "logger.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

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

constexpr int keysChangedBeforeQuitting = 200;

} // namespace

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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("VELK_CHANGE_AND_QUIT"))
        return changeAndQuit(argc, argv);
    TestSupport::prepareTestProcess();
    QCoreApplication app(argc, argv);
    DefaultsStoreFilesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_defaultsstorefiles.moc"
