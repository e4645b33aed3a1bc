#pragma once

#include <QStringList>

class QMessageBox;

// What keeps a shown message box from showing its window title and texts whole:
// a text wrapped although the box could still grow, a box wider than alerts grow,
// a title bar too narrow for its title. Empty when nothing does.
namespace AlertCheck {
[[nodiscard]] QStringList problems(const QMessageBox& box);
} // namespace AlertCheck
