/*
 * Holds the groups, the column count and the ascending list of slots whose bubbles exist. Each row
 * is one built slot, and its data comes from the group at that slot index plus the slot's grid
 * position. reset swaps everything under one model reset. show diffs the current rows against a
 * new slot list, with row removals first and insertions second, so the delegates of slots that
 * stay are kept.
 */
#include "hivecellsmodel.h"

#include "hiveview.h"

#include <algorithm>

void HiveCellsModel::reset(QList<MessageGroup> groups, int columns, QList<qsizetype> built) {
    // The count is read before the change, so countChanged fires only when the number of rows
    // really differs.
    const int previousCount = count();
    beginResetModel();
    m_groups = std::move(groups);
    m_columns = std::max(1, columns);
    m_slots = std::move(built);
    endResetModel();
    if (count() != previousCount)
        Q_EMIT countChanged();
}

void HiveCellsModel::show(const QList<qsizetype>& built) {
    const int previousCount = count();
    // binary_search needs `built` ascending, and the insertion pass below also relies on that
    // order.
    const auto wanted = [&built](qsizetype slot) {
        return std::binary_search(built.begin(), built.end(), slot);
    };
    // Runs of rows that leave, from the last, so that the rows before keep their numbers.
    for (qsizetype last = m_slots.size() - 1; last >= 0;) {
        if (wanted(m_slots.at(last))) {
            --last;
            continue;
        }
        // Example: rows [3,4,5,8] and built [4,8]. From the end, 8 stays, then 5 leaves alone
        // because 4 before it is wanted, so row 2 is removed. Then 4 stays, and 3 leaves as row 0,
        // which leaves [4,8].
        qsizetype first = last;
        while (first > 0 && !wanted(m_slots.at(first - 1)))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_slots.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // What is left comes in the same order in `built`: runs of new rows go between.
    for (qsizetype first = 0; first < built.size();) {
        // Example: rows [4,8] and built [3,4,5,6,8]. Slot 3 goes in at row 0 before 4. Then 5 and
        // 6 go in at rows 2 to 3, where the run stops on 8.
        if (first < m_slots.size() && m_slots.at(first) == built.at(first)) {
            ++first;
            continue;
        }
        // Past the old rows, -1 matches no slot, so the run takes the rest of `built`.
        const qsizetype next = first < m_slots.size() ? m_slots.at(first) : -1;
        qsizetype last = first;
        while (last + 1 < built.size() && built.at(last + 1) != next)
            ++last;
        beginInsertRows({}, int(first), int(last));
        m_slots.insert(first, last - first + 1, 0);
        std::copy(built.begin() + first, built.begin() + last + 1, m_slots.begin() + first);
        endInsertRows();
        first = last + 1;
    }
    if (count() != previousCount)
        Q_EMIT countChanged();
}

int HiveCellsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant HiveCellsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype slot = m_slots.at(index.row());
    // A slot index at or past the number of groups gives an empty value instead of reading out of
    // range.
    if (slot >= m_groups.size())
        return {};
    const MessageGroup& group = m_groups.at(slot);
    switch (role) {
    case GroupIdRole:
        return group.id.toString(QUuid::WithoutBraces);
    case ContactNameRole:
        return group.contact ? group.contact->name : QString();
    case ContactImageRole:
        // An empty picture where there is none, so a delegate's property always gets an image.
        return group.contact && group.contact->image ? *group.contact->image : QImage();
    case SlotXRole:
        // The position comes from the slot index, not the row, so a bubble keeps its place as rows
        // around it come and go.
        return HiveView::slotPosition(m_columns, slot).x();
    case SlotYRole:
        return HiveView::slotPosition(m_columns, slot).y();
    default:
        return {};
    }
}

QHash<int, QByteArray> HiveCellsModel::roleNames() const {
    return {
        {GroupIdRole, "groupId"},
        {ContactNameRole, "contactName"},
        {ContactImageRole, "contactImage"},
        {SlotXRole, "slotX"},
        {SlotYRole, "slotY"},
    };
}
