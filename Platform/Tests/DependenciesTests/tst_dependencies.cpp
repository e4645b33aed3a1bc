/*
 * Checks the Dependencies registry: in the test context a key builds its test value once and then
 * returns that same value, a key without a test value uses its live value, and the Live and
 * Preview contexts use live values. Override and set replace a value, and an Override puts back
 * the earlier state when it goes out of scope. Reads from many threads share one value.
 * Unimplemented client operations report an issue, and those that return something also throw.
 */
#include "dependencies.h"
#include "testsupport.h"
#include "unimplemented.h"

#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

// Counts every value CounterKey builds, so each build gets its own serial (1, 2, …), and two reads
// returning the same pointer show that nothing was built again.
std::atomic<int> g_builds{0};

struct Counter {
    QString origin;
    int serial = 0;
};

struct CounterKey {
    using Value = std::shared_ptr<Counter>;
    static Value liveValue() { return std::make_shared<Counter>(Counter{"live", ++g_builds}); }
    static Value testValue() { return std::make_shared<Counter>(Counter{"test", ++g_builds}); }
};

struct LiveOnlyKey {
    using Value = QString;
    static Value liveValue() { return QStringLiteral("live"); }
};

// A record client in the shape the readers use.
struct Greeter {
    std::function<QString(QString)> _greet = unimplemented<QString(QString)>("Greeter.greet");
    std::function<void()> _wave = unimplemented<void()>("Greeter.wave");
    std::function<QCoro::Task<int>()> _count = unimplemented<QCoro::Task<int>()>("Greeter.count");
};

} // namespace

class DependenciesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void testContextGivesTestValuesOnce() {
        Dependencies::reset<CounterKey>();
        const auto first = Dependencies::get<CounterKey>();
        QCOMPARE(first->origin, QStringLiteral("test"));
        QCOMPARE(Dependencies::get<CounterKey>().get(), first.get());
        // A key without a test value falls back to its live value.
        QCOMPARE(Dependencies::get<LiveOnlyKey>(), QStringLiteral("live"));
    }

    void otherContexts() {
        Dependencies::reset<CounterKey>();
        // Each context switch comes after a reset; otherwise the value cached under the earlier
        // context would be returned and the origin check would prove nothing.
        Dependencies::setContext(Dependencies::Context::Live);
        QCOMPARE(Dependencies::get<CounterKey>()->origin, QStringLiteral("live"));
        Dependencies::reset<CounterKey>();
        Dependencies::setContext(Dependencies::Context::Preview);
        QCOMPARE(Dependencies::get<CounterKey>()->origin, QStringLiteral("live"));
        // Puts back the Test context and clears the cached live value, so later tests start from
        // the default state.
        Dependencies::setContext(Dependencies::Context::Test);
        Dependencies::reset<CounterKey>();
    }

    void overrideIsScoped() {
        // No reset first, so this may be a value already cached by an earlier test; only its
        // identity matters here.
        const auto original = Dependencies::get<CounterKey>();
        {
            Dependencies::Override<CounterKey> scoped(std::make_shared<Counter>(Counter{"fake", 0}));
            // Reading through a Dependency object sees the override as well.
            QCOMPARE(Dependency<CounterKey>()()->origin, QStringLiteral("fake"));
        }
        QCOMPARE(Dependencies::get<CounterKey>().get(), original.get());

        // An override of a key never read leaves it unread afterwards.
        Dependencies::reset<CounterKey>();
        {
            Dependencies::Override<CounterKey> scoped(std::make_shared<Counter>(Counter{"fake", 0}));
        }
        // Reading "test" shows that the override left no value behind and the key builds fresh.
        QCOMPARE(Dependencies::get<CounterKey>()->origin, QStringLiteral("test"));
    }

    void setterReplaces() {
        Dependencies::set<LiveOnlyKey>(QStringLiteral("replaced"));
        QCOMPARE(Dependencies::get<LiveOnlyKey>(), QStringLiteral("replaced"));
        Dependencies::reset<LiveOnlyKey>();
    }

    void readsFromManyThreadsShareOneValue() {
        Dependencies::reset<CounterKey>();
        QList<QFuture<Counter*>> futures;
        // 32 first reads race each other; comparing raw pointers shows that one shared value was
        // built.
        for (int i = 0; i < 32; ++i)
            futures.append(QtConcurrent::run([] { return Dependencies::get<CounterKey>().get(); }));
        Counter* first = futures.first().result();
        for (auto& future : futures)
            QCOMPARE(future.result(), first);
    }

    void defaultOperationsReportAndFail() {
        IssueCapture issues;
        Greeter greeter;
        try {
            greeter._greet("you");
            QFAIL("no error");
        } catch (const UnimplementedError& error) {
            QCOMPARE(error.operation(), QStringLiteral("Greeter.greet"));
        }
        greeter._wave(); // cannot fail: reports only
        // The Task fails only when it is awaited, so the throw comes from the await.
        QVERIFY_THROWS_EXCEPTION(UnimplementedError, TestSupport::await(greeter._count()));
        // Issues are kept in call order, and the wave that did not throw still appears.
        QCOMPARE(issues.issues(), (QStringList{"Unimplemented: 'Greeter.greet'", "Unimplemented: 'Greeter.wave'",
                                               "Unimplemented: 'Greeter.count'"}));
    }
};

VELK_TEST_MAIN(DependenciesTest)
#include "tst_dependencies.moc"
