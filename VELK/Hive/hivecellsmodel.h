#pragma once

#include "messagegroup.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The hive's bubbles that exist: of the groups that take a slot in the grid, those
// whose slots lie near the part of the grid in view, in grid order, each with its
// slot's place. Building every bubble of a long list at once froze the window, so
// panning, zooming and resizing change only the rows that come into reach or leave
// it, and the bubbles still near stay as they are.
class HiveCellsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The hive's view state makes its list of bubbles.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        ContactNameRole,
        ContactImageRole,
        SlotXRole,
        SlotYRole,
    };
    Q_ENUM(Role)

    explicit HiveCellsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // A new grid: `groups` take the slots in order in `columns` columns, and the
    // bubbles of the slots `built` (ascending) exist.
    void reset(QList<MessageGroup> groups, int columns, QList<qsizetype> built);
    // The bubbles of the slots `built` (ascending) exist; those of the others do not.
    void show(const QList<qsizetype>& built);

    [[nodiscard]] const QList<MessageGroup>& groups() const { return m_groups; }
    [[nodiscard]] int columns() const { return m_columns; }
    [[nodiscard]] const QList<qsizetype>& builtSlots() const { return m_slots; }
    [[nodiscard]] int count() const { return static_cast<int>(m_slots.size()); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<MessageGroup> m_groups;
    int m_columns = 1;
    QList<qsizetype> m_slots;
};
