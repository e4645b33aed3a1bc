#include "rowsinsteps.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <utility>

RowsInSteps::RowsInSteps(QObject* parent) : QAbstractListModel(parent) {
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &RowsInSteps::step);
}

void RowsInSteps::setSource(QAbstractItemModel* source) {
    if (source == m_source)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections = {
            connect(source, &QAbstractItemModel::rowsInserted, this, &RowsInSteps::sourceRowsInserted),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    &RowsInSteps::sourceRowsAboutToBeRemoved),
            connect(source, &QAbstractItemModel::rowsRemoved, this, &RowsInSteps::sourceRowsRemoved),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
                    &RowsInSteps::sourceRowsAboutToBeMoved),
            connect(source, &QAbstractItemModel::rowsMoved, this, &RowsInSteps::sourceRowsMoved),
            connect(source, &QAbstractItemModel::dataChanged, this, &RowsInSteps::sourceDataChanged),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &RowsInSteps::beginResetModel),
            connect(source, &QAbstractItemModel::modelReset, this, &RowsInSteps::sourceReset),
            // A new order of the same rows starts over, as a reset does.
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowsInSteps::beginResetModel),
            connect(source, &QAbstractItemModel::layoutChanged, this, &RowsInSteps::sourceReset),
            connect(source, &QObject::destroyed, this, [this] { setSource(nullptr); }),
        };
    }
    beginResetModel();
    sourceReset();
    Q_EMIT sourceChanged();
}

void RowsInSteps::setSight(RowsInSight* sight) {
    if (sight == m_sight)
        return;
    m_sight = sight;
    Q_EMIT sightChanged();
}

void RowsInSteps::setSlice(int milliseconds) {
    if (milliseconds == slice())
        return;
    m_slice = std::chrono::milliseconds(std::max(0, milliseconds));
    Q_EMIT sliceChanged();
}

void RowsInSteps::setRetiring(bool retiring) {
    if (retiring == m_retiring)
        return;
    const bool wasTakenDown = takenDown();
    m_retiring = retiring;
    Q_EMIT retiringChanged();
    if (takenDown() != wasTakenDown)
        Q_EMIT takenDownChanged();
    if (!m_shown.isEmpty() || !complete())
        scheduleStep();
}

bool RowsInSteps::complete() const {
    return m_shown.size() == m_sourceCount;
}

int RowsInSteps::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant RowsInSteps::data(const QModelIndex& index, int role) const {
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_source->index(m_shown.at(index.row()), 0).data(role);
}

QHash<int, QByteArray> RowsInSteps::roleNames() const {
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

int RowsInSteps::givenBefore(int sourceRow) const {
    return int(std::lower_bound(m_shown.cbegin(), m_shown.cend(), sourceRow) - m_shown.cbegin());
}

int RowsInSteps::firstLeft() const {
    if (complete())
        return -1;
    // The rows given are distinct and ascending: row i is given for exactly the first
    // rows i, and the first i where it is not is the first row left.
    int low = 0;
    int high = int(m_shown.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_shown.at(middle) == middle)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

QList<int> RowsInSteps::leftInSight() const {
    QList<int> rows;
    if (!m_sight)
        return rows;
    const auto [first, last] = m_sight->placesInSight();
    if (first > last)
        return rows;
    // A row left takes the place after the rows given before it.
    qsizetype given = 0;
    for (int row = 0; row < m_sourceCount; ++row) {
        if (given < m_shown.size() && m_shown.at(given) == row) {
            ++given;
            if (given > last)
                break;
            continue;
        }
        if (given >= first && given <= last)
            rows.append(row);
    }
    return rows;
}

void RowsInSteps::give(int sourceRow) {
    const int place = givenBefore(sourceRow);
    beginInsertRows({}, place, place);
    m_shown.insert(place, sourceRow);
    endInsertRows();
}

void RowsInSteps::itemRemoved(QObject* item) {
    if (m_itemsTakenBack && item)
        m_itemsTakenBack->append(item);
}

void RowsInSteps::takeBack() {
    QElapsedTimer clock;
    clock.start();
    while (!m_shown.isEmpty()) {
        const int last = int(m_shown.size()) - 1;
        QList<QPointer<QObject>> items;
        m_itemsTakenBack = &items;
        beginRemoveRows({}, last, last);
        m_shown.removeLast();
        endRemoveRows();
        m_itemsTakenBack = nullptr;
        // The view lets its row go later, from the event loop: gone now, it counts in
        // the slice. Only the row: whatever else waits to be deleted is not this step's.
        for (const QPointer<QObject>& item : std::as_const(items))
            if (item)
                QCoreApplication::sendPostedEvents(item, QEvent::DeferredDelete);
        if (std::chrono::nanoseconds(clock.nsecsElapsed()) >= m_slice)
            break;
    }
    if (m_shown.isEmpty())
        Q_EMIT takenDownChanged();
    else
        scheduleStep();
}

void RowsInSteps::step() {
    if (m_retiring) {
        takeBack();
        return;
    }
    if (complete())
        return;
    QElapsedTimer clock;
    clock.start();
    // Where the rows are placed as this step starts: the rows given in it move the
    // places after them, and the next step looks again.
    const QList<int> inSight = leftInSight();
    qsizetype nextInSight = 0;
    for (;;) {
        int row = -1;
        if (nextInSight < inSight.size())
            row = inSight.at(nextInSight++);
        else
            row = firstLeft();
        if (row < 0)
            break;
        give(row);
        if (std::chrono::nanoseconds(clock.nsecsElapsed()) >= m_slice)
            break;
    }
    // A row given lies at the top of the column until the column places it, over the
    // first row, taking the pointer's presses and hovering meant for that one; the
    // window may handle input before it next draws, and the column places its rows then.
    if (m_sight)
        m_sight->placeRows();
    m_gaveRows = true;
    announceFirstRows();
    if (complete())
        Q_EMIT completeChanged();
    else
        scheduleStep();
}

void RowsInSteps::scheduleStep() {
    if (!m_step.isActive())
        m_step.start();
}

void RowsInSteps::announceComplete(bool wasComplete) {
    if (complete() != wasComplete)
        Q_EMIT completeChanged();
    if (!complete() && !m_retiring)
        scheduleStep();
    if (m_retiring && m_shown.isEmpty())
        Q_EMIT takenDownChanged();
    announceFirstRows();
}

void RowsInSteps::announceFirstRows() {
    // An empty list is all there; rows that come before any other has come are waited for.
    const bool built = m_gaveRows || m_sourceCount == 0;
    if (built == m_firstRowsBuilt)
        return;
    m_firstRowsBuilt = built;
    Q_EMIT firstRowsBuiltChanged();
}

void RowsInSteps::sourceRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    const bool wasComplete = complete();
    // New rows come in the next steps; the rows given after them move down.
    const int count = last - first + 1;
    for (int& row : m_shown)
        if (row >= first)
            row += count;
    m_sourceCount += count;
    announceComplete(wasComplete);
}

void RowsInSteps::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    const int from = givenBefore(first);
    const int to = givenBefore(last + 1);
    m_removing = from < to;
    if (m_removing)
        beginRemoveRows({}, from, to - 1);
}

void RowsInSteps::sourceRowsRemoved(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    const bool wasComplete = complete();
    const int count = last - first + 1;
    m_shown.remove(givenBefore(first), givenBefore(last + 1) - givenBefore(first));
    for (int& row : m_shown)
        if (row > last)
            row -= count;
    m_sourceCount -= count;
    if (std::exchange(m_removing, false))
        endRemoveRows();
    announceComplete(wasComplete);
}

void RowsInSteps::sourceRowsAboutToBeMoved(const QModelIndex& parent, int first, int last,
                                           const QModelIndex& destination, int destinationRow) {
    if (parent.isValid() || destination.isValid())
        return;
    const int from = givenBefore(first);
    const int to = givenBefore(last + 1);
    const int place = givenBefore(destinationRow);
    // Moving across rows not given yet only leaves the given rows where they are.
    m_moving = from < to && (place < from || place > to);
    if (m_moving)
        beginMoveRows({}, from, to - 1, {}, place);
}

void RowsInSteps::sourceRowsMoved(const QModelIndex& parent, int first, int last,
                                  const QModelIndex& destination, int destinationRow) {
    if (parent.isValid() || destination.isValid())
        return;
    const int count = last - first + 1;
    const int movedTo = destinationRow > last ? destinationRow - count : destinationRow;
    for (int& row : m_shown) {
        if (row >= first && row <= last)
            row = movedTo + (row - first);
        else if (destinationRow > last && row > last && row < destinationRow)
            row -= count;
        else if (destinationRow < first && row >= destinationRow && row < first)
            row += count;
    }
    std::sort(m_shown.begin(), m_shown.end());
    if (std::exchange(m_moving, false))
        endMoveRows();
}

void RowsInSteps::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                    const QList<int>& roles) {
    if (topLeft.parent().isValid())
        return;
    // The given rows of a run of source rows are a run of rows here.
    const int from = givenBefore(topLeft.row());
    const int to = givenBefore(bottomRight.row() + 1);
    if (from < to)
        Q_EMIT dataChanged(index(from), index(to - 1), roles);
}

void RowsInSteps::sourceReset() {
    const bool wasComplete = complete();
    m_shown.clear();
    m_sourceCount = m_source ? m_source->rowCount() : 0;
    m_removing = m_moving = false;
    endResetModel();
    announceComplete(wasComplete);
}
