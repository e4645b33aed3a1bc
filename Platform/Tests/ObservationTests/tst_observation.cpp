/*
 * Checks subscribe: given an object, a getter and its change signal, it calls the callback at once
 * with the current value, then on each signal, until the receiver object is destroyed.
 */
#include "observation.h"
#include "testsupport.h"

namespace {

class Counter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    int value() const { return m_value; }
    void setValue(int value) {
        m_value = value;
        Q_EMIT valueChanged();
    }
Q_SIGNALS:
    void valueChanged();

private:
    // Starts at 1 so the first value seen comes from subscribing, not from an assignment.
    int m_value = 1;
};

} // namespace

class ObservationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversCurrentValueThenEveryAssignment() {
        Counter counter;
        QList<int> seen;
        auto subscriber = std::make_unique<QObject>();
        subscribe(&counter, &Counter::value, &Counter::valueChanged, subscriber.get(),
                  [&](int value) { seen.append(value); });
        QCOMPARE(seen, QList<int>{1});
        counter.setValue(2);
        counter.setValue(2); // equal values are still delivered
        QCOMPARE(seen, (QList<int>{1, 2, 2}));
        subscriber.reset();
        counter.setValue(3);
        QCOMPARE(seen, (QList<int>{1, 2, 2}));
    }
};

VELK_TEST_MAIN(ObservationTest)
#include "tst_observation.moc"
