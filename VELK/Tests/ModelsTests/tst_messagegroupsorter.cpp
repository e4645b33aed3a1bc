/*
 * Tests MessageGroupSorter's sort() and its three comparators, which sort() uses for the four sort
 * options. Data rows run each option over empty and single-group lists, then over lists chosen to
 * show what decides the order: the date of a group's last message, a group with no messages,
 * message counts, and the contact name or sender compared without regard to case and in the
 * locale's collation. Ties keep their input order for every option, and sort() returns a new list
 * without reordering its argument. The default locale is fixed first so the alphabetical rows give
 * the same order on any machine.
 */
#include "messagegroupsorter.h"
#include "testsupport.h"

#include <QLocale>

namespace {

// A group named by its sender, with messages at the given dates (seconds since 2001),
// oldest first, and a contact when a name is given.
MessageGroup group(const QString& sender, QList<double> dates,
                   std::optional<QString> contactName = std::nullopt) {
    // Message ids count up from 1; the contact, when named, gets the sender as its second
    // argument.
    MessageGroup g;
    g.id = QUuid::createUuid();
    g.sender = sender;
    std::int64_t id = 1;
    for (double date : dates) {
        Message m;
        m.id = id++;
        m.date = Date(date);
        m.sender = sender;
        g.messages.append(m);
    }
    if (contactName)
        g.contact = Contact(*contactName, sender);
    return g;
}

// Reduces a list to its senders so an order can be compared as plain text.
QStringList senders(const QList<MessageGroup>& groups) {
    QStringList result;
    for (const MessageGroup& g : groups)
        result.append(g.sender);
    return result;
}

} // namespace

class MessageGroupSorterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the locale for the whole run, since the alphabetical rows depend on its collation.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sort_data() {
        QTest::addColumn<QList<MessageGroup>>("groups");
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("expected");

        // Every option must handle an empty list and a single group.
        for (SortOption option : SortOption::allCases()) {
            QTest::addRow("empty, %s", qPrintable(option.rawValue()))
                << QList<MessageGroup>{} << int(option) << QStringList{};
            QTest::addRow("one, %s", qPrintable(option.rawValue()))
                << QList<MessageGroup>{group("a", {1.0})} << int(option) << QStringList{"a"};
        }

        // The last message counts, not the first.
        const QList<MessageGroup> byTime{group("old", {10.0, 20.0}), group("new", {5.0, 90.0}),
                                         group("middle", {50.0})};
        // Last messages are new 90, middle 50, old 20; "new" is first even though its first
        // message, at 5, is the oldest of all.
        QTest::newRow("shortest time: newest first")
            << byTime << int(SortOption::shortestTime) << QStringList{"new", "middle", "old"};
        QTest::newRow("longest time: oldest first")
            << byTime << int(SortOption::longestTime) << QStringList{"old", "middle", "new"};

        const QList<MessageGroup> ties{group("b", {1.0, 30.0}), group("a", {30.0}), group("c", {30.0}),
                                       group("z", {40.0})};
        // Last dates are b 30, a 30, c 30, z 40: z leads, and the three tied at 30 keep their
        // input order b, a, c in both directions.
        QTest::newRow("shortest time keeps ties in input order")
            << ties << int(SortOption::shortestTime) << QStringList{"z", "b", "a", "c"};
        QTest::newRow("longest time keeps ties in input order")
            << ties << int(SortOption::longestTime) << QStringList{"b", "a", "c", "z"};

        const QList<MessageGroup> withEmpty{group("x", {100.0}), group("empty", {}), group("y", {-5.0e10})};
        // A group without messages sorts as older than any date: last when newest comes first,
        // first when oldest comes first, even behind y at −5e10.
        QTest::newRow("shortest time: no messages last")
            << withEmpty << int(SortOption::shortestTime) << QStringList{"x", "y", "empty"};
        QTest::newRow("longest time: no messages first")
            << withEmpty << int(SortOption::longestTime) << QStringList{"empty", "y", "x"};

        // Counts 2, 1, 3, 2 give three, then the two groups of two in input order, then one.
        QTest::newRow("most messages, ties in input order")
            << QList<MessageGroup>{group("two", {1.0, 2.0}), group("one", {3.0}),
                                   group("three", {1.0, 2.0, 3.0}), group("two again", {4.0, 5.0})}
            << int(SortOption::mostMessages) << QStringList{"three", "two", "two again", "one"};

        QTest::newRow("alphabetical by contact name, sender without contact")
            << QList<MessageGroup>{group("+1555", {1.0}, "Zoe"), group("carl@example.com", {2.0}),
                                   group("+1666", {3.0}, "ben"), group("+1777", {4.0}, "Anna")}
            << int(SortOption::alphabetical) << QStringList{"+1777", "+1666", "carl@example.com", "+1555"};
        // anna, ANNA and Anna tie, so groups 1, 3 and 4 keep input order ahead of Bob.
        QTest::newRow("alphabetical ignores letter case, ties in input order")
            << QList<MessageGroup>{group("1", {1.0}, "anna"), group("2", {1.0}, "Bob"),
                                   group("3", {1.0}, "ANNA"), group("4", {1.0}, "Anna")}
            << int(SortOption::alphabetical) << QStringList{"1", "3", "4", "2"};
        // By code point É would follow Z; the English collation puts Émile beside the E names and
        // before Eve, since m precedes v.
        QTest::newRow("alphabetical in the user's language, not by code point")
            << QList<MessageGroup>{group("1", {1.0}, "Zed"), group("2", {1.0}, "Émile"),
                                   group("3", {1.0}, "Eve")}
            << int(SortOption::alphabetical) << QStringList{"2", "3", "1"};
    }
    void sort() {
        QFETCH(QList<MessageGroup>, groups);
        QFETCH(int, option);
        QFETCH(QStringList, expected);
        // Keeps a copy so the check below can show sort() did not reorder its argument.
        const QList<MessageGroup> input = groups;
        const QList<MessageGroup> sorted =
            MessageGroupSorter::sort(groups, SortOption(SortOption::Value(option)));
        QCOMPARE(senders(sorted), expected);
        // The input is left as it was.
        QCOMPARE(senders(groups), senders(input));
    }

    void comparators() {
        const MessageGroup early = group("early", {10.0});
        const MessageGroup late = group("late", {1.0, 20.0});
        const MessageGroup empty = group("empty", {});
        // With true the group whose last message is older comes first (10 before 20); with false
        // the newer one does.
        QVERIFY(MessageGroupSorter::lastMessageDateComparator(early, late, true));
        QVERIFY(!MessageGroupSorter::lastMessageDateComparator(early, late, false));
        QVERIFY(MessageGroupSorter::lastMessageDateComparator(late, early, false));
        // A group with no messages comes before any dated group when the older one comes first.
        QVERIFY(MessageGroupSorter::lastMessageDateComparator(empty, early, true));
        // Equal dates give false either way, as a strict ordering must, which is what lets ties
        // keep their order.
        QVERIFY(!MessageGroupSorter::lastMessageDateComparator(early, early, true));
        QVERIFY(!MessageGroupSorter::lastMessageDateComparator(early, early, false));

        // late has two messages and early one, so late comes first; equal counts give false.
        QVERIFY(MessageGroupSorter::mostMessagesComparator(late, early));
        QVERIFY(!MessageGroupSorter::mostMessagesComparator(early, late));
        QVERIFY(!MessageGroupSorter::mostMessagesComparator(early, early));

        const MessageGroup anna = group("+1", {1.0}, "anna");
        const MessageGroup annaUpper = group("+2", {1.0}, "ANNA");
        const MessageGroup bob = group("bob@example.com", {1.0});
        // bob has no contact, so its sender is compared with anna's contact name.
        QVERIFY(MessageGroupSorter::alphabeticalComparator(anna, bob));
        QVERIFY(!MessageGroupSorter::alphabeticalComparator(bob, anna));
        // anna and ANNA compare as neither before the other.
        QVERIFY(!MessageGroupSorter::alphabeticalComparator(anna, annaUpper));
        QVERIFY(!MessageGroupSorter::alphabeticalComparator(annaUpper, anna));
    }
};

VELK_TEST_MAIN(MessageGroupSorterTest)
#include "tst_messagegroupsorter.moc"
