#pragma once

#include "rowsinsight.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// The rows of a long list, handed to the view that builds them a few at a time. A
// Repeater builds every row it is given at once, on the main thread: a list of a
// thousand and more senders held the window for seconds, answering no input and
// drawing nothing. Here the rows come in steps of about `slice` (a step ends with the
// row that takes it past the slice, so it gives at least one), with the event loop
// running between them; the rows whose place is in sight come first, then the others
// in the list's order, until every row of the source has come. The rows given are
// always the source's, in the source's order.
class RowsInSteps : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A reply list's view state makes its rows in steps")

    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    // Where the view places its rows; without it the rows come in the source's order.
    Q_PROPERTY(RowsInSight* sight READ sight WRITE setSight NOTIFY sightChanged)
    // Milliseconds a step may take.
    Q_PROPERTY(int slice READ slice WRITE setSlice NOTIFY sliceChanged)
    // Rows have come, or the source has none (yet): true from the first step on.
    Q_PROPERTY(bool firstRowsBuilt READ firstRowsBuilt NOTIFY firstRowsBuiltChanged)
    // Every row of the source has come.
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    // The view is going: the rows are taken back in steps as they came, the last first,
    // and no more come.
    Q_PROPERTY(bool retiring READ retiring WRITE setRetiring NOTIFY retiringChanged)
    // Retiring, and every row has been taken back.
    Q_PROPERTY(bool takenDown READ takenDown NOTIFY takenDownChanged)

public:
    // Input waits at most about a step; shorter steps left the list to the frames
    // drawn between them (with software GL, most of the time).
    static constexpr std::chrono::milliseconds defaultSlice{40};

    explicit RowsInSteps(QObject* parent = nullptr);

    [[nodiscard]] QAbstractItemModel* source() const { return m_source; }
    void setSource(QAbstractItemModel* source);
    [[nodiscard]] RowsInSight* sight() const { return m_sight; }
    void setSight(RowsInSight* sight);
    [[nodiscard]] int slice() const { return int(m_slice.count()); }
    void setSlice(int milliseconds);
    [[nodiscard]] bool firstRowsBuilt() const { return m_firstRowsBuilt; }
    [[nodiscard]] bool complete() const;
    [[nodiscard]] bool retiring() const { return m_retiring; }
    void setRetiring(bool retiring);
    [[nodiscard]] bool takenDown() const { return m_retiring && m_shown.isEmpty(); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The view let go of the item it made for a row: the view deletes it later, from
    // the event loop, but one let go while a step takes rows back goes before the step ends.
    Q_INVOKABLE void itemRemoved(QObject* item);

public Q_SLOTS:
    // Hands over the next rows; runs from the event loop while rows are left.
    void step();

Q_SIGNALS:
    void sourceChanged();
    void sightChanged();
    void sliceChanged();
    void firstRowsBuiltChanged();
    void completeChanged();
    void retiringChanged();
    void takenDownChanged();

private:
    // How many rows given lie before the source's `row`.
    [[nodiscard]] int givenBefore(int sourceRow) const;
    // The first source row not given yet, -1 when all are.
    [[nodiscard]] int firstLeft() const;
    // The source rows not given yet whose place in the view lies in sight.
    [[nodiscard]] QList<int> leftInSight() const;
    void give(int sourceRow);
    // Takes rows back, the last first, for at most a slice.
    void takeBack();
    void scheduleStep();
    void announceComplete(bool wasComplete);
    void announceFirstRows();

    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeMoved(const QModelIndex& parent, int first, int last,
                                  const QModelIndex& destination, int destinationRow);
    void sourceRowsMoved(const QModelIndex& parent, int first, int last, const QModelIndex& destination,
                         int destinationRow);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void sourceReset();

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QPointer<RowsInSight> m_sight;
    // The source rows given, ascending.
    QList<int> m_shown;
    // The items let go of while a step takes a row back; null outside that.
    QList<QPointer<QObject>>* m_itemsTakenBack = nullptr;
    int m_sourceCount = 0;
    std::chrono::milliseconds m_slice = defaultSlice;
    bool m_firstRowsBuilt = true; // as last announced
    bool m_gaveRows = false;
    bool m_retiring = false;
    bool m_removing = false;
    bool m_moving = false;
    QTimer m_step;
};
