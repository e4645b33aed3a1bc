#include "console.h"
#include "eventstream.h"
#include "logger.h"
#include "manualclock.h"
#include "testsupport.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QByteArray& contents = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(contents);
}

// Short latency keeps the tests quick; waits are bounded generously.
constexpr double kLatency = 0.05;
constexpr int kBound = 10000;

using TestSupport::ManualClock;

struct ClockedStream {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Dependencies::Override<FileEventClockKey> clockOverride{clock};
    QTemporaryDir dir;
    QList<QList<FileEvent>> batches;

    // Writes a file and returns once the stream has read at least one more event.
    void change(EventStream& stream, const QString& name) {
        const qsizetype before = stream.pendingEventCount();
        writeFile(dir.filePath(name));
        QTRY_VERIFY_WITH_TIMEOUT(stream.pendingEventCount() > before, kBound);
    }
};

QStringList paths(const QList<FileEvent>& events) {
    QStringList result;
    for (const FileEvent& event : events)
        if (!result.contains(event.path))
            result.append(event.path);
    return result;
}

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

    // A batch leaves its latency after its first event, not before: the Messages
    // folder's monitor waits 1.0 s by default, a short latency is as short.
    void aBatchLeavesItsLatencyAfterItsFirstEvent_data() {
        QTest::addColumn<double>("latency"); // 0: the monitor's default
        QTest::addColumn<double>("expected");
        QTest::newRow("the monitor's default") << 0.0 << 1.0;
        QTest::newRow("one millisecond") << 0.001 << 0.001;
    }
    void aBatchLeavesItsLatencyAfterItsFirstEvent() {
        QFETCH(double, latency);
        QFETCH(double, expected);
        ClockedStream f;
        int calls = 0;
        const auto monitor =
            latency > 0 ? std::make_unique<FileEventMonitor>(
                              QStringList{f.dir.path()}, [&] { ++calls; }, latency)
                        : std::make_unique<FileEventMonitor>(QStringList{f.dir.path()}, [&] { ++calls; });
        EventStream& stream = monitor->witness()->stream();
        f.change(stream, "a");
        QCOMPARE(f.clock->requests(), QList<double>{expected});
        f.clock->advance(expected / 2);
        QCOMPARE(calls, 0);
        f.clock->advance(expected / 2);
        QCOMPARE(calls, 1);
        QCOMPARE(stream.pendingEventCount(), 0);
    }

    // Under a steady stream of changes, events join the batch that is waiting without
    // putting it off: a timer started again by every event would never let one leave.
    void aSteadyStreamStillGetsBatches() {
        ClockedStream f;
        Witness witness({f.dir.path()}, EventStreamCreateFlags::fileEvents, 1.0,
                        [&](const QList<FileEvent>& events) { f.batches.append(events); });
        EventStream& stream = witness.stream();
        // A change every quarter of a second: the last one 0.75 s after the first.
        for (const char* name : {"a", "b", "c"}) {
            f.change(stream, name);
            f.clock->advance(0.25);
        }
        f.change(stream, "d");
        QVERIFY(f.batches.isEmpty());
        f.clock->advance(0.25);
        QCOMPARE(f.batches.size(), 1);
        QCOMPARE(paths(f.batches.first()), (QStringList{f.dir.filePath("a"), f.dir.filePath("b"),
                                                        f.dir.filePath("c"), f.dir.filePath("d")}));
        QCOMPARE(f.clock->requests(), QList<double>{1.0});

        // The next change starts the next batch, due its own latency later.
        f.change(stream, "f");
        QCOMPARE(f.clock->requests(), (QList<double>{1.0, 1.0}));
        f.clock->advance(0.5);
        QCOMPARE(f.batches.size(), 1);
        f.clock->advance(0.5);
        QCOMPARE(f.batches.size(), 2);
        QCOMPARE(paths(f.batches.last()), QStringList{f.dir.filePath("f")});
    }

    // A flush sends the waiting batch at once; the clock's call for it, when it comes,
    // does not cut the next batch short.
    void aFlushedBatchDoesNotCutTheNextShort() {
        ClockedStream f;
        Witness witness({f.dir.path()}, EventStreamCreateFlags::fileEvents, 1.0,
                        [&](const QList<FileEvent>& events) { f.batches.append(events); });
        EventStream& stream = witness.stream();
        f.change(stream, "a");
        witness.flushSync();
        QCOMPARE(f.batches.size(), 1);
        f.clock->advance(0.6);
        f.change(stream, "b");
        f.clock->advance(0.6); // the flushed batch's call comes: too early for this one
        QCOMPARE(f.batches.size(), 1);
        f.clock->advance(0.4);
        QCOMPARE(f.batches.size(), 2);
        QCOMPARE(paths(f.batches.last()), QStringList{f.dir.filePath("b")});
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
