// The way out of the process while the address book is being read, or the settings
// written: the look-up runs on a thread of the fetcher's own, the settings writer on a
// thread of the store's, and both read caches and settings that the process keeps in
// statics. Each case runs in a child process of its own (this executable started
// again), since what is tested is how that process ends.

#include "contactsfileaccess.h"
#include "defaultsstore.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "tasks.h"
#include "testsupport.h"
#include "velkapp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kCards = 300;

QString phone(int person) {
    return QStringLiteral("+1 555 %1").arg(100000 + person);
}

// Plain atomics: still there while the child's statics are destroyed.
std::atomic<bool> processEnding{false};
std::atomic<bool> diskLetGo{false};
std::atomic<bool> readAfterTheEnd{false};

// The child's disk under its address book. The first file read asks the application
// to quit; a disk that holds up keeps that read waiting until the process ends.
class ChildDisk final : public Contacts::FileAccess {
public:
    explicit ChildDisk(bool holdsUp) : m_holdsUp(holdsUp) {}

    int readAccess(const QString&, bool folder) const override {
        if (processEnding.load()) {
            readAfterTheEnd = true;
            std::fputs("the address book was read while the process ended\n", stderr);
            std::abort();
        }
        if (folder || m_files.fetch_add(1) > 0)
            return 0;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                watchTheEnd();
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        while (m_holdsUp && !diskLetGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }

    // Made once the statics the look-up reads exist, so destroyed before them: the
    // last moment the look-up may still safely be running.
    static void watchTheEnd() { static const EndWatch watch; }

private:
    struct EndWatch {
        ~EndWatch() {
            std::fputs("the process destroys its statics\n", stdout);
            std::fflush(stdout);
            processEnding = true;
            // A held read let go now goes on to the next file, if anything still reads.
            diskLetGo = true;
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (holdingUp && !readAfterTheEnd.load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    const bool m_holdsUp;
    mutable std::atomic<int> m_files{0};

public:
    static inline std::atomic<bool> holdingUp{false};
};

int runChild(int argc, char** argv, bool holdsUp) {
    QCoreApplication application(argc, argv);
    ChildDisk::holdingUp = holdsUp;
    auto reader = std::make_shared<GroupingFixtures::FakeReader>();
    reader->answer = [](std::int64_t) {
        QList<Message> messages;
        for (int person = 0; person < kCards; ++person)
            messages.append(GroupingFixtures::message(person + 1, phone(person), 100 + person));
        return messages;
    };
    Dependencies::Override<MessagesFetcherKey> messages(GroupingFixtures::makeFetcher(reader));
    Dependencies::Override<Contacts::FileAccessKey> disk(std::make_shared<ChildDisk>(holdsUp));

    // A change made before the quit, which must be on disk however the process ends.
    DefaultsStore::standard().setValue(QStringLiteral("quitProbe"), QStringLiteral("kept"));
    MessageGroupsFetcher& fetcher = MessageGroupsFetcher::shared();
    startTask(&fetcher, [&fetcher] { return fetcher.fetchMessageGroups(); });

    const int code = QCoreApplication::exec();
    VELKApp::endNowIfWorkRuns(code);
    return code;
}

// Quits while the settings writer is held in the middle of a write of values changed
// since, as a large settings file keeps it on a slow disk.
int runSettingsChild(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    DefaultsStore& store = DefaultsStore::standard();
    ChildDisk::watchTheEnd();
    QTimer::singleShot(0, [&store] {
        store.holdWrites(true);
        store.setValue(QStringLiteral("quitProbe"), QStringLiteral("older"));
        if (!QTest::qWaitFor([&store] { return store.writeHeld(); }, 60000)) {
            QCoreApplication::exit(1);
            return;
        }
        store.setValue(QStringLiteral("quitProbe"), QStringLiteral("kept"));
        QCoreApplication::exit(0);
    });
    const int code = QCoreApplication::exec();
    VELKApp::endNowIfWorkRuns(code);
    return code;
}

struct ChildEnd {
    bool finished = false;
    QString output;
    QString errors;
    QString quitProbe;
};

// Runs a child of the given kind with `home` as its home, and reads what it left.
ChildEnd endChild(const QTemporaryDir& home, const QString& kind) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("VELK_CONTACTS_DIR"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    ChildEnd end;
    end.finished =
        child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    end.output = QString::fromLocal8Bit(child.readAllStandardOutput());
    end.errors = QString::fromLocal8Bit(child.readAllStandardError());
    const QSettings stored(home.filePath(QStringLiteral("config/VELK/VELK.conf")), QSettings::IniFormat);
    end.quitProbe = stored.value(QStringLiteral("quitProbe")).toString();
    return end;
}

bool sanitizersSaidNothing(const ChildEnd& end) {
    return !end.errors.contains(QLatin1String("Sanitizer")) &&
           !end.errors.contains(QLatin1String("runtime error"));
}

} // namespace

class ProcessEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aQuitWhileTheAddressBookIsReadEndsCleanly_data() {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("staticsDestroyed");
        // The look-up stops between two files, the process ends the normal way.
        QTest::newRow("a book of many files") << "many" << true;
        // The look-up cannot stop: the process ends without destroying what it reads.
        QTest::newRow("a disk that holds up a read") << "held" << false;
    }
    void aQuitWhileTheAddressBookIsReadEndsCleanly() {
        QFETCH(QString, disk);
        QFETCH(bool, staticsDestroyed);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // One card per file: a quit comes between two of them.
        const QDir book(home.filePath(QStringLiteral(".local/share/contacts")));
        QVERIFY(book.mkpath(QStringLiteral(".")));
        for (int person = 0; person < kCards; ++person) {
            QFile file(book.filePath(QStringLiteral("card-%1.vcf").arg(person, 4, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                GroupingFixtures::card(QStringLiteral("Person"), QString::number(person), phone(person))
                    .toUtf8());
        }

        const ChildEnd end = endChild(home, disk);
        QVERIFY2(end.finished, qPrintable(end.errors));
        QVERIFY2(sanitizersSaidNothing(end), qPrintable(end.errors));
        QCOMPARE(end.output.contains(QLatin1String("the process destroys its statics")), staticsDestroyed);
        QCOMPARE(end.quitProbe, QStringLiteral("kept"));
    }

    // The writer still writing older settings (a large file takes it seconds): the quit
    // does not wait for that write. The latest settings go on disk, and the process
    // ends without destroying the statics that write reads.
    void aQuitDuringASupersededSettingsWriteEndsAtOnce() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ChildEnd end = endChild(home, QStringLiteral("settings"));
        QVERIFY2(end.finished, qPrintable(end.errors));
        QVERIFY2(sanitizersSaidNothing(end), qPrintable(end.errors));
        QVERIFY(!end.output.contains(QLatin1String("the process destroys its statics")));
        QCOMPARE(end.quitProbe, QStringLiteral("kept"));
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return std::strcmp(argv[2], "settings") == 0
                   ? runSettingsChild(argc, argv)
                   : runChild(argc, argv, std::strcmp(argv[2], "held") == 0);
    TestSupport::prepareTestProcess();
    QCoreApplication application(argc, argv);
    ProcessEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processend.moc"
