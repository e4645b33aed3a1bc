#pragma once

#include <QString>
#include <QStringView>

// Trims blanks, the way people's names are cleaned up for display: spaces of every
// kind and tabs go, line breaks stay.
[[nodiscard]] QString trimmingBlanks(QStringView text);
