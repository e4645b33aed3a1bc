// What one write of a large settings file costs: the stored message groups of a large
// home, 1,700 JSON texts of about 1 kB under one key (1.7 MB on disk), changed and
// put on disk through the store. And what a quit costs that comes while the writer is
// still writing values changed since: finishing the writes (which the process end
// does) against waiting for every write to be tried.
// Run: bench_defaultsstore --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "defaultsstore.h"
#include "unfinishedwork.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int groupCount = 1700;

// A group as the application stores it: its sender, a message or two with their
// archived bodies, and the matched contact.
QString groupText(int group, int generation) {
    const QString sender = QStringLiteral("+1555%1").arg(1000000 + group);
    QJsonArray messages;
    for (int message = 0; message < 1 + group % 2; ++message) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), qint64(group) * 10 + message + generation);
        object.insert(QStringLiteral("attributedBody"),
                      QString(QStringLiteral("BAtzdHJlYW10eXBlZIHoA4QBQISEhBJOU0F0dHJpYnV0ZWRTdHJpbmcAhIQI"))
                          .repeated(6 - message * 2));
        object.insert(QStringLiteral("handleID"), group);
        object.insert(QStringLiteral("date"), 7.2e8 + group * 60.5 + generation);
        object.insert(QStringLiteral("sender"), sender);
        object.insert(QStringLiteral("chatIdentifier"), sender);
        object.insert(QStringLiteral("isSent"), false);
        object.insert(QStringLiteral("associatedMessageType"), 0);
        messages.append(object);
    }
    const QJsonObject contact{
        {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("name"), QStringLiteral("Person %1").arg(group)},
        {QStringLiteral("phoneNumber"), sender},
    };
    const QJsonObject object{
        {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("contact"), contact},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QStringList groupTexts(int generation) {
    QStringList texts;
    for (int group = 0; group < groupCount; ++group)
        texts.append(groupText(group, generation));
    return texts;
}

// A change of the large value and its write, waited for.
void BM_WriteLargeSettings(benchmark::State& state) {
    QTemporaryDir folder;
    DefaultsStore store(folder.filePath(QStringLiteral("VELK.conf")));
    store.setValue(QStringLiteral("sortOption"), QStringLiteral("shortestTime"));
    store.setValue(QStringLiteral("uid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QStringList lists[] = {groupTexts(0), groupTexts(1)};
    store.setValue(QStringLiteral("messageGroups"), lists[1]);
    if (!store.waitForWrites())
        state.SkipWithError("the settings file could not be written");
    int generation = 0;
    for (auto _ : state) {
        store.setValue(QStringLiteral("messageGroups"), lists[generation++ % 2]);
        if (!store.waitForWrites())
            state.SkipWithError("the settings file could not be written");
    }
    state.counters["fileBytes"] = double(QFileInfo(store.fileName()).size());
}
BENCHMARK(BM_WriteLargeSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The large value changes, the writer is into its write (by the argument's number of
// milliseconds) when a small change comes, and the process ends.
template <bool finish> void BM_QuitDuringASupersededWrite(benchmark::State& state) {
    QTemporaryDir folder;
    DefaultsStore store(folder.filePath(QStringLiteral("VELK.conf")));
    const QStringList lists[] = {groupTexts(0), groupTexts(1)};
    store.setValue(QStringLiteral("messageGroups"), lists[1]);
    if (!store.waitForWrites())
        state.SkipWithError("the settings file could not be written");
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.setValue(QStringLiteral("messageGroups"), lists[generation++ % 2]);
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        store.setValue(QStringLiteral("sortOption"), QString::number(generation));
        state.ResumeTiming();
        if (!(finish ? store.finishWrites() : store.waitForWrites()))
            state.SkipWithError("the settings file could not be written");
        state.PauseTiming();
        // The superseded write runs on; the next quit starts from an idle writer.
        while (UnfinishedWork::any())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitDuringASupersededWrite<true>)
    ->Name("BM_QuitDuringASupersededWrite/finishWrites")
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QuitDuringASupersededWrite<false>)
    ->Name("BM_QuitDuringASupersededWrite/waitForWrites")
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
