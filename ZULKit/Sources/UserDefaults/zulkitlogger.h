#pragma once

#include "logger.h"

#include <QString>

// The kit's loggers: one subsystem for everything the kit writes, a category per caller.
namespace ZULKitLog {

inline constexpr const char* subsystem = "com.kelvo.zulkit";

[[nodiscard]] Logger makeLogger(const QString& category);

} // namespace ZULKitLog
