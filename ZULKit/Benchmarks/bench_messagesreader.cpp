// The Messages reader on a large database: fetchReadUnreplied against the bare
// unanswered query stepped through SQLite (also with memory-mapped reads, which
// the reader does not use: a file cut short under the map kills the process), and
// the throughput of message-body decoding.
//
// The database (1,000,000 messages in 10,000 conversations over the last 400
// days) is generated once into $VELK_BENCH_CHATDB, or a temporary folder, and
// reused when it is already there.

#include "chatdbbuilder.h"
#include "keyedarchivewriter.h"
#include "messagesextractor.h"
#include "typedstreamwriter.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kConversations = 10000;
constexpr int kMessagesPerConversation = 100;
constexpr std::int64_t kMemoryMapSize = 0x7fff0000; // SQLite's default ceiling, for comparison

QString g_path;

const QStringList& sentences() {
    static const QStringList list = {
        QStringLiteral("Ok"),
        QStringLiteral("Sounds good, see you then!"),
        QStringLiteral("Are we still on for dinner tonight?"),
        QStringLiteral("Can you send me the address again? I lost the message."),
        QStringLiteral("Running 10 min late, sorry 🙈"),
        QStringLiteral("Happy birthday!! Hope you have a wonderful day 🎉"),
        QStringLiteral(
            "I talked to Sam about the trip in June. He thinks we should book the flights this week "
            "before prices go up. What do you think?"),
        QStringLiteral("Thanks so much for yesterday, the kids loved it."),
        QStringLiteral("Did you get my email about the contract? Need your answer by Friday."),
        QStringLiteral("haha yes"),
    };
    return list;
}

void generate(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    std::mt19937 random(42);
    const Date now = Date::now();
    ChatDB::Builder db(path, ChatDB::Builder::Indexes::Deferred);
    db.begin();
    for (int c = 0; c < kConversations; ++c) {
        ChatDB::Conversation conversation;
        conversation.participants = {QStringLiteral("+1555%1").arg(c, 7, 10, QChar('0'))};
        // Messages spread over 400 days; the last few days hold the recent exchanges.
        std::uniform_real_distribution<double> age(0.0, 400.0);
        std::vector<double> ages(kMessagesPerConversation);
        for (double& a : ages)
            a = age(random) * age(random) / 400.0; // more messages recently
        std::sort(ages.begin(), ages.end(), std::greater<>());
        for (int m = 0; m < kMessagesPerConversation; ++m) {
            const Date date = now.addingTimeInterval(-ages[size_t(m)] * 86400.0);
            const QString& text = sentences()[int(random() % sentences().size())];
            // A third of the conversations end with the other person waiting.
            const bool fromMe = m == kMessagesPerConversation - 1 ? c % 3 != 0 : random() % 2 == 0;
            conversation.messages.append(fromMe ? ChatDB::me(date, text) : ChatDB::them(date, text));
        }
        db.add(conversation);
    }
    db.commit();
    db.finish();
    std::fprintf(stderr, "generated %s (%lld MB) in %.1f s\n", qPrintable(path),
                 QFileInfo(path).size() / (1024 * 1024), timer.elapsed() / 1000.0);
}

// CPU time of the whole process, which includes the thread pool's work.
struct Usage {
    double user = 0, system = 0;
    static Usage now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
    }
};

void reportUsage(benchmark::State& state, Usage start) {
    const Usage end = Usage::now();
    const double runs = double(state.iterations());
    state.counters["user_ms"] = (end.user - start.user) * 1000.0 / runs;
    state.counters["sys_ms"] = (end.system - start.system) * 1000.0 / runs;
}

void BM_FetchReadUnreplied(benchmark::State& state) {
    const auto extractor = std::make_shared<MessagesExtractor>(g_path);
    const MessagesFetcher fetcher = MessagesExtractor::fetcher(extractor);
    QCoro::waitFor(fetcher.fetchReadUnreplied(3)); // opens the connection
    size_t rows = 0;
    const Usage start = Usage::now();
    for (auto _ : state) {
        const QList<Message> messages = QCoro::waitFor(fetcher.fetchReadUnreplied(3));
        rows = size_t(messages.size());
        benchmark::DoNotOptimize(messages.constData());
    }
    reportUsage(state, start);
    state.counters["records"] = double(rows);
}
BENCHMARK(BM_FetchReadUnreplied)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same SQL on a connection opened as the reader opens its own, stepped
// without reading a column.
void BM_BareUnansweredQuery(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_path.toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE, nullptr);
    if (state.range(0))
        sqlite3_exec(db, ("PRAGMA mmap_size=" + std::to_string(kMemoryMapSize)).c_str(), nullptr, nullptr,
                     nullptr);
    size_t rows = 0;
    const Usage start = Usage::now();
    for (auto _ : state) {
        const QByteArray sql = MessagesExtractor::readUnrepliedQuery(365).toUtf8();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
    }
    reportUsage(state, start);
    state.counters["rows"] = double(rows);
    sqlite3_close(db);
}
BENCHMARK(BM_BareUnansweredQuery)
    ->ArgName("mmap")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void decodeBodies(benchmark::State& state, const QList<QByteArray>& bodies) {
    qint64 bytes = 0;
    for (const QByteArray& body : bodies)
        bytes += body.size();
    for (auto _ : state) {
        for (const QByteArray& body : bodies)
            benchmark::DoNotOptimize(MessagesExtractor::decodeAttributedBody(body));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * bodies.size());
}

void BM_DecodeTypedStreamBodies(benchmark::State& state) {
    QList<QByteArray> bodies;
    for (const QString& text : sentences())
        bodies.append(TypedStreamWriter::attributedString(text));
    decodeBodies(state, bodies);
}
BENCHMARK(BM_DecodeTypedStreamBodies);

void BM_DecodeKeyedArchiveBodies(benchmark::State& state) {
    QList<QByteArray> bodies;
    for (const QString& text : sentences())
        bodies.append(KeyedArchiveWriter::attributedString(text));
    decodeBodies(state, bodies);
}
BENCHMARK(BM_DecodeKeyedArchiveBodies);

void BM_DecodePlainTextBodies(benchmark::State& state) {
    QList<QByteArray> bodies;
    for (const QString& text : sentences())
        bodies.append(text.toUtf8());
    decodeBodies(state, bodies);
}
BENCHMARK(BM_DecodePlainTextBodies);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir temporary;
    g_path = qEnvironmentVariable("VELK_BENCH_CHATDB", temporary.filePath(QStringLiteral("chat.db")));
    if (!QFileInfo::exists(g_path))
        generate(g_path);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
