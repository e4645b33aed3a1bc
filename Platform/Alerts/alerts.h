#pragma once

#include <QString>

class QLabel;
class QMessageBox;

// How wide the desktop's message boxes are. On its own a QMessageBox is as wide as
// its first text and wraps the informative text into that column, so a short
// heading over a sentence makes a narrow box with the sentence in many short lines,
// and a window manager cuts the window's title to fit the narrow title bar.
namespace Alerts {

// The widest an alert grows to keep its texts on one line each; beyond it they wrap.
inline constexpr int maximumWidth = 480;

// Makes the box as wide as its window title and texts need, up to maximumWidth.
// Call it once the box has its texts, icon and buttons, before showing it.
void fitToText(QMessageBox& box);

// How wide a label's longest line is, laid out on one line.
[[nodiscard]] int widestLine(const QLabel& label);

// The window title as the desktop shows it: Qt adds the application's display name.
[[nodiscard]] QString shownTitle(const QMessageBox& box);
// The width a title bar needs for the shown title and the window's own buttons.
[[nodiscard]] int titleBarWidth(const QMessageBox& box);

} // namespace Alerts
