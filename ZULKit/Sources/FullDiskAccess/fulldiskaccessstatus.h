#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

namespace FullDiskAccess {
Q_NAMESPACE

// What the probe found out about the Full Disk Access grant. `limited` exists for
// parity with the other grants; nothing produces it.
enum class FullDiskAccessStatus { notDetermined, denied, authorized, limited };
Q_ENUM_NS(FullDiskAccessStatus)

} // namespace FullDiskAccess

using FullDiskAccess::FullDiskAccessStatus;

// The textual form of a status: its case name ("authorized").
[[nodiscard]] inline QString toQString(FullDiskAccessStatus status) {
    return QString::fromLatin1(QMetaEnum::fromType<FullDiskAccessStatus>().valueToKey(int(status)));
}
