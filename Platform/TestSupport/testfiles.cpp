/*
 * Small file helpers for tests. Reads and writes whole files, failing the test process through
 * qFatal when that cannot be done. Gives a file's inode, or 0 when stat fails. Makes FIFOs and
 * unblocks readers that are stuck on them.
 */
#include "testfiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

QByteArray fileContents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void overwriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

ino_t inode(const QString& path) {
    struct stat status {};
    return ::stat(path.toUtf8().constData(), &status) == 0 ? status.st_ino : 0;
}

void makeFifo(const QString& path) {
    if (::mkfifo(path.toUtf8().constData(), 0600) != 0)
        qFatal("cannot make a FIFO at %s", qPrintable(path));
}

void releaseFifo(const QString& path) {
    struct stat status {};
    if (::lstat(path.toUtf8().constData(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // O_NONBLOCK means this open never waits. With no reader present it fails and nothing is done.
    // If a reader is blocked in open(), this open succeeds, the reader goes on, and the close
    // right after gives it end of file.
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace TestSupport
