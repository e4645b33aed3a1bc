#pragma once

#include "fulldiskaccessstatus.h"

#include <QStringList>

#include <functional>

class Logger;

// The C library's file calls the probe makes. Tests replace them to play refusals
// that a process running as root never meets.
struct FileCalls {
    // open(2): a descriptor, or -1 with errno set.
    std::function<int(const char* path, int flags)> open;
    std::function<int(int descriptor)> close;

    [[nodiscard]] static FileCalls system();
};

// Finds out whether the process holds the Full Disk Access grant by trying to open
// files that the grant guards: the first one that opens or is refused decides.
class PermissionChecker {
public:
    // Blocks for up to four open calls; safe on any thread.
    [[nodiscard]] static FullDiskAccessStatus checkFullDiskAccess();
    [[nodiscard]] static FullDiskAccessStatus checkFullDiskAccess(const FileCalls& calls);

    // The guarded files, in the order they are tried.
    [[nodiscard]] static QStringList probedPaths();

    [[nodiscard]] static const Logger& logger();
};
