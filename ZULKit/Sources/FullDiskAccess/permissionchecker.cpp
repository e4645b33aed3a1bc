/*
 * Decides the Full Disk Access status by trying to open guarded files read-only, in the order of
 * probedPaths, through a FileCalls pair. The pair is the real open and close by default, or a
 * test's replacements. The first open that succeeds returns authorized and the first EPERM or
 * EACCES returns denied. Any other failure moves on to the next path, and notDetermined remains
 * when none decides.
 */
#include "permissionchecker.h"

#include "homefolder.h"
#include "logger.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FileCalls FileCalls::system() {
    return {[](const char* path, int flags) { return ::open(path, flags); },
            [](int descriptor) { return ::close(descriptor); }};
}

QStringList PermissionChecker::probedPaths() {
    const QDir home(homeDirectory());
    return {home.filePath(QStringLiteral("Library/Safari/CloudTabs.db")),
            home.filePath(QStringLiteral("Library/Safari/Bookmarks.plist")),
            home.filePath(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db")),
            QStringLiteral("/Library/Preferences/com.apple.TimeMachine.plist")};
}

const Logger& PermissionChecker::logger() {
    // Function-local static: built once on first use, with thread-safe initialisation, and shared
    // by every check.
    static const Logger logger(QStringLiteral("com.kelvo.zulkit"), QStringLiteral("PermissionChecker"));
    return logger;
}

FullDiskAccessStatus PermissionChecker::checkFullDiskAccess() {
    return checkFullDiskAccess(FileCalls::system());
}

FullDiskAccessStatus PermissionChecker::checkFullDiskAccess(const FileCalls& calls) {
    for (const QString& path : probedPaths()) {
        const QByteArray encoded = path.toUtf8();
        // Cleared so a replacement open that returns -1 without setting errno reads as 0 and
        // counts as undecided.
        errno = 0;
        const int descriptor = calls.open(encoded.constData(), O_RDONLY);
        if (descriptor != -1) {
            // The descriptor is closed at once; only the success of the open matters.
            calls.close(descriptor);
            logger().info("✅ Authorized FDA");
            return FullDiskAccessStatus::authorized;
        }
        // Only a refusal decides; a missing or unreadable-for-other-reasons file
        // says nothing about the grant.
        const int error = errno;
        if (error == EPERM || error == EACCES) {
            logger().error("❌ Denied Full Disk Access");
            return FullDiskAccessStatus::denied;
        }
    }
    // For example, four ENOENT failures (no such file on any path) end here.
    return FullDiskAccessStatus::notDetermined;
}
