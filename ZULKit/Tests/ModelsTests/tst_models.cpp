/*
 * Tests the plain value types of the models layer. A TaggedID wraps a QUuid, and its tag type
 * keeps IDs of different record kinds apart at compile time. Reminder's Status and Source parse
 * from exact raw strings and give them back unchanged. Reminders compare equal only when every
 * field matches, and AddReminder turns a request into a new pending user reminder. ScopedClock
 * fixes the current time, so the tests can check defaults that come from "now": the due date of
 * AddReminder and the timestamp of Visit.
 */
#include "reminder.h"
#include "testsupport.h"
#include "visit.h"

#include <QSet>

#include <concepts>
#include <type_traits>
#include <unordered_set>

namespace {

// This empty type exists only to be a second tag for the checks below.
struct Note {};

// An identifier of one kind of record is never one of another kind.
static_assert(!std::is_convertible_v<TaggedID<Reminder>, TaggedID<Note>>);
// Neither an explicit construction nor a comparison across kinds compiles, so mixing up IDs is
// caught at build time.
static_assert(!std::is_constructible_v<TaggedID<Note>, TaggedID<Reminder>>);
static_assert(!std::equality_comparable_with<TaggedID<Reminder>, TaggedID<Note>>);
// A bare QUuid does not convert implicitly, so every ID must be built explicitly, as the tests do.
static_assert(!std::is_convertible_v<QUuid, TaggedID<Reminder>>);

} // namespace

class ModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's hash of an ID equals the hash of its UUID, and both QSet and std::unordered_set merge
    // two IDs with the same UUID into one element.
    void taggedIDComparesAndHashesAsItsUUID() {
        const QUuid uuid = QUuid::createUuid();
        const TaggedID<Reminder> a(uuid);
        const TaggedID<Reminder> b(uuid);
        QVERIFY(a == b);
        QVERIFY(!(a == TaggedID<Reminder>(QUuid::createUuid())));
        QCOMPARE(a.rawValue(), uuid);
        QCOMPARE(qHash(a), qHash(uuid));
        QCOMPARE(std::hash<TaggedID<Reminder>>()(a), std::hash<TaggedID<Reminder>>()(b));
        QCOMPARE(QSet<TaggedID<Reminder>>({a, b}).size(), 1);
        QCOMPARE((std::unordered_set<TaggedID<Reminder>>{a, b}).size(), std::size_t(1));
    }

    // A value of -1 marks a text that must not parse. The raw values are case-sensitive and are
    // not trimmed, so "Pending", "fulfilled " and "USER" are all rejected, and so is the empty
    // string.
    void rawValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status"); // -1: no status
        QTest::addColumn<int>("source"); // -1: no source
        QTest::newRow("pending") << "pending" << int(Reminder::Status::pending) << -1;
        QTest::newRow("fulfilled") << "fulfilled" << int(Reminder::Status::fulfilled) << -1;
        QTest::newRow("user") << "user" << -1 << int(Reminder::Source::user);
        QTest::newRow("agent") << "agent" << -1 << int(Reminder::Source::agent);
        QTest::newRow("other letter case") << "Pending" << -1 << -1;
        QTest::newRow("trailing blank") << "fulfilled " << -1 << -1;
        QTest::newRow("upper case source") << "USER" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
    }
    // Each text is given to both parsers: "pending" must parse as a Status but not as a Source,
    // and each value that parses must return the same text from rawValue.
    void rawValues() {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(int, source);
        const auto builtStatus = Reminder::Status::fromRawValue(text);
        QCOMPARE(builtStatus.has_value(), status >= 0);
        if (builtStatus) {
            QCOMPARE(int(*builtStatus), status);
            QCOMPARE(builtStatus->rawValue(), text);
        }
        const auto builtSource = Reminder::Source::fromRawValue(text);
        QCOMPARE(builtSource.has_value(), source >= 0);
        if (builtSource) {
            QCOMPARE(int(*builtSource), source);
            QCOMPARE(builtSource->rawValue(), text);
        }
    }

    // Each field is changed on its own, starting again from base each time, so the test shows that
    // every field takes part in equality; isFulfilled follows the status alone.
    void remindersAreEqualOnlyInAllFields() {
        const Reminder base{Reminder::ID(QUuid::createUuid()), "Call back", Date(100.0),
                            Reminder::Status::pending, Reminder::Source::agent};
        QVERIFY(base == base);
        Reminder other = base;
        other.title = "Call back later";
        QVERIFY(!(base == other));
        other = base;
        other.dueDate = Date(101.0);
        QVERIFY(!(base == other));
        other = base;
        other.status = Reminder::Status::fulfilled;
        QVERIFY(!(base == other));
        QVERIFY(other.isFulfilled());
        QVERIFY(!base.isFulfilled());
        other = base;
        other.source = Reminder::Source::user;
        QVERIFY(!(base == other));
    }

    // Each call to toReminder draws a new non-null ID, so two reminders made from one request
    // differ only in their IDs.
    void addReminderMakesAFreshPendingUserReminder() {
        const AddReminder request("Water the plants", Date(5000.0));
        const Reminder first = request.toReminder();
        const Reminder second = request.toReminder();
        QCOMPARE(first.title, "Water the plants");
        QCOMPARE(first.dueDate, Date(5000.0));
        QCOMPARE(first.status, Reminder::Status::pending);
        QCOMPARE(first.source, Reminder::Source::user);
        QVERIFY(!first.id.rawValue().isNull());
        // The same request twice: only the identities differ, so the reminders do too.
        QVERIFY(!(first.id == second.id));
        QVERIFY(!(first == second));
        Reminder sameButID = second;
        sameButID.id = first.id;
        QVERIFY(first == sameButID);
    }

    // Without an explicit date, the due date is the clock's time when the request is made; here
    // that time is fixed at 777.
    void addReminderIsDueNowUnlessTold() {
        const ScopedClock clock(Date(777.0));
        QCOMPARE(AddReminder("Now").dueDate, Date(777.0));
    }

    // The timestamp records the clock's time at construction and is kept separate from the arrival
    // and departure dates passed in.
    void visitIsStampedWhenMade() {
        const Date noon(788011200.0);
        const ScopedClock clock(noon);
        const Visit visit(Date(1000.0), Date(2000.0), LocationCoordinate2D{52.52, 13.405});
        QCOMPARE(visit.timestamp, noon);
        QCOMPARE(visit.arrivalDate, Date(1000.0));
        QCOMPARE(visit.departureDate, Date(2000.0));
        QCOMPARE(visit.coordinate.latitude, 52.52);
        QCOMPARE(visit.coordinate.longitude, 13.405);
    }
};

VELK_TEST_MAIN(ModelsTest)
#include "tst_models.moc"
