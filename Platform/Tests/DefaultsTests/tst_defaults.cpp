/*
 * Tests the typed Defaults layer on top of DefaultsStore. A Key carries a name, a default and
 * optionally a domain; get returns that default when the value is unset or cannot be read; set
 * writes into DefaultsStore::standard() or configuration(); observe calls back at once with the
 * current value and again after each set. init clears the stores before every slot so that tests
 * do not see each other's values. Flavour, stored through a RawText specialization, and Note,
 * stored as JSON objects, show how non-built-in types are carried.
 */
#include "defaults.h"
#include "defaultsstore.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonObject>
#include <QSettings>

namespace {

enum class Flavour { plain, spicy };

// A value type stored inside the notes list as a JSON object with one string member, "text".
struct Note {
    QString text;
    QJsonObject encode() const { return {{"text", text}}; }
    // Throwing is how a decode failure is reported; a missing "text" or one that is not a string
    // both throw.
    static Note decode(const QJsonObject& object) {
        if (!object.value("text").isString())
            throw std::runtime_error("text");
        return {object.value("text").toString()};
    }
};

} // namespace

// Tells Defaults how to store Flavour as text. fromRaw matches case-sensitively, so the stored
// "spicy" in unreadableValuesGiveTheDefault yields nullopt, and get then returns the key's
// default.
template <> struct Defaults::RawText<Flavour> {
    static QString toRaw(Flavour f) { return f == Flavour::plain ? "Plain" : "Spicy"; }
    static std::optional<Flavour> fromRaw(const QString& raw) {
        if (raw == "Plain")
            return Flavour::plain;
        if (raw == "Spicy")
            return Flavour::spicy;
        return std::nullopt;
    }
};

class DefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Called without a domain, removeAll clears the configuration domain as well
    // (configurationKeysHaveTheirOwnDomain relies on this), so every slot starts from empty
    // stores.
    void init() { Defaults::removeAll(); }

    void unsetKeysGiveTheirDefaults() {
        QCOMPARE(Defaults::get(Defaults::Key<std::int64_t>("lastContactCount", -1)), -1);
        QCOMPARE(Defaults::get(Defaults::Key<QString>("uid", "")), QString());
        QCOMPARE(Defaults::get(Defaults::Key<Date>("lastAppsCheckDate", Date::distantPast())),
                 Date::distantPast());
    }

    void valuesRoundTrip() {
        const Defaults::Key<std::int64_t> count("count", -1);
        const Defaults::Key<bool> flag("flag", false);
        const Defaults::Key<QString> text("text", "");
        const Defaults::Key<QStringList> list("list", {});
        const Defaults::Key<QList<std::int64_t>> ids("ids", {});
        const Defaults::Key<QUrl> url("url", QUrl("https://example.com"));
        const Defaults::Key<Flavour> flavour("flavour", Flavour::plain);
        const Defaults::Key<QList<Note>> notes("notes", {});
        const Defaults::Key<Date> date("date", Date::distantPast());

        Defaults::set(count, std::int64_t(7));
        Defaults::set(flag, true);
        // The comma is kept as part of a single string, not split into a list as it might be in
        // the INI text.
        Defaults::set(text, QStringLiteral("a, b"));
        Defaults::set(list, QStringList{"one"});
        // 9007199254740993 is 2^53 + 1, which no double can hold exactly, so this proves the ids
        // are kept as 64-bit integers.
        Defaults::set(ids, QList<std::int64_t>{3, 9007199254740993LL});
        Defaults::set(url, QUrl("https://api.example.org/v1"));
        Defaults::set(flavour, Flavour::spicy);
        Defaults::set(notes, QList<Note>{{"x, y"}, {"z"}});
        Defaults::set(date, Date(12.5));

        QCOMPARE(Defaults::get(count), 7);
        QCOMPARE(Defaults::get(flag), true);
        QCOMPARE(Defaults::get(text), QStringLiteral("a, b"));
        QCOMPARE(Defaults::get(list), QStringList{"one"});
        QCOMPARE(Defaults::get(ids), (QList<std::int64_t>{3, 9007199254740993LL}));
        QCOMPARE(Defaults::get(url), QUrl("https://api.example.org/v1"));
        QCOMPARE(Defaults::get(flavour), Flavour::spicy);
        QCOMPARE(Defaults::get(notes).size(), 2);
        QCOMPARE(Defaults::get(notes)[0].text, QStringLiteral("x, y"));
        QCOMPARE(Defaults::get(date), Date(12.5));

        // Stored as the raw text.
        QCOMPARE(DefaultsStore::standard().value("flavour").toString(), QStringLiteral("Spicy"));

        // After everything is removed, get falls back to the defaults and the store holds no keys.
        Defaults::removeAll();
        QCOMPARE(Defaults::get(count), -1);
        QCOMPARE(Defaults::get(flavour), Flavour::plain);
        QVERIFY(DefaultsStore::standard().keys().isEmpty());
    }

    void unreadableValuesGiveTheDefault() {
        // Writing raw values straight into the store bypasses the typed set, which produces values
        // that get cannot read.
        DefaultsStore::standard().setValue("count", "not a number");
        DefaultsStore::standard().setValue("flavour", "spicy");
        DefaultsStore::standard().setValue("notes", QStringList{"{broken"});
        QCOMPARE(Defaults::get(Defaults::Key<std::int64_t>("count", -1)), -1);
        QCOMPARE(Defaults::get(Defaults::Key<Flavour>("flavour", Flavour::plain)), Flavour::plain);
        QCOMPARE(Defaults::get(Defaults::Key<QList<Note>>("notes", {})).size(), 0);
    }

    void unreadableListEntriesAreSkipped_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<std::int64_t>>("read");
        QTest::newRow("one bad entry among good ones")
            << QVariant(QStringList{"3", "x", "-7"}) << QList<std::int64_t>{3, -7};
        // 9223372036854775808 is 2^63, one more than the largest int64, so this entry is dropped.
        QTest::newRow("too large for 64 bits")
            << QVariant(QStringList{"9223372036854775808", "5"}) << QList<std::int64_t>{5};
        QTest::newRow("a fraction") << QVariant(QStringList{"1.5", "2"}) << QList<std::int64_t>{2};
        QTest::newRow("mixed item types")
            << QVariant(QVariantList{qlonglong(4), QStringLiteral("four"), QVariant()})
            << QList<std::int64_t>{4};
        QTest::newRow("nothing readable") << QVariant(QStringList{"a", "b"}) << QList<std::int64_t>{};
        // A single string, not a list, gives an empty list.
        QTest::newRow("a single bad text") << QVariant(QStringLiteral("a")) << QList<std::int64_t>{};
    }
    void unreadableListEntriesAreSkipped() {
        QFETCH(QVariant, stored);
        QFETCH(QList<std::int64_t>, read);
        DefaultsStore::standard().setValue("ids", stored);
        // The default {99} never appears: an unreadable list reads as empty rather than falling
        // back to the default.
        QCOMPARE(Defaults::get(Defaults::Key<QList<std::int64_t>>("ids", {99})), read);
    }

    void valuesSurviveANewStoreOnDisk() {
        const Defaults::Key<QList<std::int64_t>> ids("ids", {});
        Defaults::set(ids, QList<std::int64_t>{1, 2});
        QVERIFY(DefaultsStore::standard().waitForWrites());
        // A separate QSettings reads the file back; the integer list is on disk as strings.
        QSettings reread(DefaultsStore::standard().fileName(), QSettings::IniFormat);
        QCOMPARE(reread.value("ids").toStringList(), (QStringList{"1", "2"}));
    }

    // Nobody waits for the disk: with the writer held back (a slow disk), reads and
    // writes go on in memory; the file catches up, latest value per key, once it may.
    void changesWaitForTheDiskWithoutAnyoneElse() {
        DefaultsStore& store = DefaultsStore::standard();
        store.setValue("kept", "before");
        store.setValue("gone", "soon");
        QVERIFY(store.waitForWrites());
        // Reads the raw file bytes rather than the store, and returns the text after "name=", or
        // an empty string when there is no such line.
        const auto onDisk = [&store](const QString& name) {
            QFile file(store.fileName());
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith(name.toUtf8() + '='))
                    return QString::fromUtf8(line.mid(name.size() + 1));
            return QString();
        };
        QCOMPARE(onDisk("kept"), "before");

        // While writes are held, reads and changes keep working in memory but the file stays as it
        // was.
        store.holdWrites(true);
        store.setValue("kept", "first");
        store.setValue("kept", "second");
        store.remove("gone");
        store.setValue("new", "value");
        QCOMPARE(store.value("kept").toString(), "second");
        QVERIFY(!store.contains("gone"));
        QCOMPARE(store.value("new").toString(), "value");
        QCOMPARE(store.keys(), (QStringList{"kept", "new"}));
        QCOMPARE(onDisk("kept"), "before");
        QCOMPARE(onDisk("gone"), "soon");

        // Once released, one write brings the file up to date; the intermediate "first" never has
        // to reach the disk.
        store.holdWrites(false);
        QVERIFY(store.waitForWrites());
        QCOMPARE(onDisk("kept"), "second");
        QCOMPARE(onDisk("gone"), QString());
        QCOMPARE(onDisk("new"), "value");
    }

    // A configuration key is read, written and observed in the configuration domain,
    // which removing the standard domain leaves alone.
    void configurationKeysHaveTheirOwnDomain() {
        const Defaults::Key<QString> folder("addressBookFolder", "", Defaults::Domain::configuration);
        const Defaults::Key<QString> standardFolder("addressBookFolder", "");
        QObject context;
        QStringList seen;
        // The callback runs at once with the current value, the empty default, which is why seen
        // starts with "".
        Defaults::observe<QString>(folder, &context, [&](const QString& value) { seen.append(value); });
        Defaults::set(folder, QStringLiteral("~/Cards"));
        // The same name in the standard domain does not reach the observer, so seen gets only two
        // entries.
        Defaults::set(standardFolder, QStringLiteral("elsewhere"));
        QCOMPARE(seen, (QStringList{"", "~/Cards"}));
        QCOMPARE(Defaults::get(folder), QStringLiteral("~/Cards"));
        QCOMPARE(DefaultsStore::configuration().keys(), QStringList{"addressBookFolder"});
        QVERIFY(DefaultsStore::configuration().fileName().endsWith("/VELK/configuration.conf"));

        // Clearing only the standard domain leaves the configuration value in place.
        Defaults::removeAll(Defaults::Domain::standard);
        QCOMPARE(Defaults::get(folder), QStringLiteral("~/Cards"));
        QCOMPARE(Defaults::get(standardFolder), QString());
        Defaults::removeAll();
        QCOMPARE(Defaults::get(folder), QString());
        // Clearing the configuration value notifies the observer with the default.
        QCOMPARE(seen.last(), QString());
    }

    void observationStartsWithTheCurrentValue() {
        const Defaults::Key<std::int64_t> count("count", -1);
        QObject context;
        QList<std::int64_t> seen;
        Defaults::observe<std::int64_t>(count, &context, [&](std::int64_t v) { seen.append(v); });
        QCOMPARE(seen, QList<std::int64_t>{-1});
        Defaults::set(count, std::int64_t(4));
        // Setting the same value again still notifies, and a change to another key does not, which
        // gives {-1, 4, 4}.
        Defaults::set(count, std::int64_t(4));
        Defaults::set(Defaults::Key<std::int64_t>("other", 0), std::int64_t(1));
        QCOMPARE(seen, (QList<std::int64_t>{-1, 4, 4}));
    }
};

VELK_TEST_MAIN(DefaultsTest)
#include "tst_defaults.moc"
