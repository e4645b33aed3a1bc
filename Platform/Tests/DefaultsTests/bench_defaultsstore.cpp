// What one write of a large settings file costs: the stored message groups of a large
// home, 1,700 JSON texts of about 1 kB under one key (1.7 MB on disk), changed and
// put on disk through the store.
// Run: bench_defaultsstore --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "defaultsstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
