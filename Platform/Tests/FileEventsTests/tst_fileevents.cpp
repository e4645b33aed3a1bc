#include "console.h"
#include "eventstream.h"
#include "logger.h"
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>

namespace {

void writeFile(const QString& path, const QByteArray& contents = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(contents);
}

// Short latency keeps the tests quick; waits are bounded generously.
constexpr double kLatency = 0.05;
constexpr int kBound = 10000;

} // namespace

class FileEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void descriptions_data() {
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << "None";
        QTest::newRow("must scan") << 0x1u << "Must Scan Subdirectories";
        QTest::newRow("own event last") << (0x1u | 0x80000u) << "Must Scan Subdirectories,Own event";
        QTest::newRow("modified file") << (0x1000u | 0x10000u) << "Item Modified,Item Is File";
        QTest::newRow("own event after symlink, before hard link")
            << (0x40000u | 0x80000u | 0x100000u) << "Item Is Symbolic Link,Item Is Hard Link,Own event";
        QTest::newRow("unknown bit only") << 0x400000u << "";
    }
    void descriptions() {
        QFETCH(quint32, raw);
        QFETCH(QString, text);
        QCOMPARE(FileEventFlags(raw).description(), text);
    }

    void creationFlagsAlwaysIncludeTypes() {
        QTemporaryDir dir;
        Witness witness({dir.path()}, EventStreamCreateFlags::fileEvents, kLatency,
                        [](const QList<FileEvent>&) {});
        QCOMPARE(witness.stream().creationFlags().rawValue, 0x11u);
        QCOMPARE((EventStreamCreateFlags{EventStreamCreateFlags::noDefer, EventStreamCreateFlags::watchRoot}
                      .rawValue),
                 0x6u);
    }

    void aBatchArrivesInOneCallInOrder() {
        QTemporaryDir dir;
        QList<QList<FileEvent>> batches;
        Witness witness({dir.path()}, EventStreamCreateFlags::fileEvents, 5.0,
                        [&](const QList<FileEvent>& events) { batches.append(events); });
        writeFile(dir.filePath("a"));
        writeFile(dir.filePath("b"));
        QFile::remove(dir.filePath("a"));
        // A long latency and a flush: the batch is whatever happened so far, in order.
        witness.flushSync();
        QCOMPARE(batches.size(), 1);
        const QList<FileEvent>& batch = batches.first();
        QCOMPARE(batch.first().path, dir.filePath("a"));
        QVERIFY(batch.first().flags.contains(FileEventFlags::itemCreated));
        QVERIFY(batch.first().flags.contains(FileEventFlags::itemIsFile));
        QCOMPARE(batch.last().path, dir.filePath("a"));
        QVERIFY(batch.last().flags.contains(FileEventFlags::itemRemoved));
    }

    void batchesLeaveAfterTheLatency() {
        QTemporaryDir dir;
        ConsoleCapture console;
        int calls = 0;
        FileEventMonitor monitor(
            {dir.path()}, [&] { ++calls; }, kLatency);
        writeFile(dir.filePath("one"));
        writeFile(dir.filePath("two"));
        writeFile(dir.filePath("three"));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kBound);
        QCOMPARE(console.lines(), QStringList{"File system events received"});
    }

    void subfoldersAreWatchedIncludingNewOnes() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("existing");
        QList<FileEvent> seen;
        Witness witness({dir.path()}, EventStreamCreateFlags::fileEvents, kLatency,
                        [&](const QList<FileEvent>& events) { seen.append(events); });
        writeFile(dir.filePath("existing/f"));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), kBound);
        QCOMPARE(seen.first().path, dir.filePath("existing/f"));

        seen.clear();
        QDir(dir.path()).mkpath("later");
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), kBound);
        QVERIFY(seen.first().flags.contains(FileEventFlags::itemIsDir));
        seen.clear();
        writeFile(dir.filePath("later/g"));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), kBound);
        QCOMPARE(seen.first().path, dir.filePath("later/g"));
    }

    void destroyingTheMonitorEndsDelivery() {
        QTemporaryDir dir;
        int calls = 0;
        auto monitor = std::make_unique<FileEventMonitor>(
            QStringList{dir.path()}, [&] { ++calls; }, kLatency);
        writeFile(dir.filePath("a"));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kBound);
        monitor.reset();
        writeFile(dir.filePath("b"));
        // A fresh stream on the same folder proves the change was observable, yet the old one stays silent.
        int control = 0;
        FileEventMonitor other(
            {dir.path()}, [&] { ++control; }, kLatency);
        writeFile(dir.filePath("c"));
        QTRY_COMPARE_WITH_TIMEOUT(control, 1, kBound);
        QCOMPARE(calls, 1);
    }

    void missingFolderRunsWithoutAStream() {
        LogCapture log;
        FileEventMonitor monitor(
            {QStringLiteral("/nonexistent/Library/Messages/")}, [] {}, kLatency);
        QVERIFY(!monitor.witness()->stream().isRunning());
        QVERIFY(!log.entries("EventStream").isEmpty());
        monitor.witness()->stream().flushSync();
    }
};

VELK_TEST_MAIN(FileEventsTest)
#include "tst_fileevents.moc"
