/*
 * Reads and replaces files while insisting that they are regular files. problem() stats the path,
 * following links, and classifies the mode with kindProblem. read() applies the same
 * classification to the descriptor it actually opened. read() opens without blocking, can refuse a
 * final symbolic link, checks the size against maxSize and then reads in a loop that notices
 * growth through one spare byte. replace() writes a temporary sibling, syncs it and renames it
 * over the name, returning empty on success or the reason it failed.
 */
#include "regularfile.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {
namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Empty for a regular file; otherwise the first matching kind in the chain below names what is
// there.
QString kindProblem(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something else";
    return QStringLiteral("it is %1, not a regular file").arg(QLatin1String(kind));
}

} // namespace

QString problem(const QString& path) {
    struct stat info {};
    // Any stat failure, not only a missing file, gives the empty answer.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return kindProblem(info.st_mode);
}

Contents read(const QString& path, qint64 maxSize, Links links) {
    Contents contents;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come;
    // for a regular file the flag changes nothing.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // O_NOFOLLOW concerns only the last path component; a link there makes open fail with ELOOP,
    // which is given its own message below.
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags);
    if (descriptor < 0) {
        const int error = errno;
        // Every other open failure, such as a permission error, keeps missing false and reports
        // its system message.
        contents.missing = error == ENOENT || error == ENOTDIR;
        contents.error = error == ELOOP && links == Links::refuse
                             ? QStringLiteral("it is a symbolic link, not a regular file")
                             : systemError(error);
        return contents;
    }
    struct stat info {};
    // fstat examines the descriptor that was opened, so what is checked is what gets read, even if
    // the path changed after problem().
    if (::fstat(descriptor, &info) != 0) {
        contents.error = systemError(errno);
    } else if (QString kind = kindProblem(info.st_mode); !kind.isEmpty()) {
        contents.error = kind;
    } else if (info.st_size > maxSize) {
        contents.error = QStringLiteral("it holds %1 bytes, more than %2").arg(info.st_size).arg(maxSize);
    } else {
        // The file may grow while it is read: one byte past the bound tells.
        QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() > maxSize)
                    break;
                // Growth is capped at maxSize + 1, so the buffer never holds more than one byte
                // past the bound.
                bytes.resize(std::min<qsizetype>(maxSize + 1, bytes.size() * 2));
            }
            const ssize_t count =
                ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                contents.error = systemError(errno);
                break;
            }
            if (count == 0)
                break;
            filled += count;
        }
        // filled can exceed maxSize only when the spare byte past the bound was filled.
        if (contents.error.isEmpty() && filled > maxSize)
            contents.error = QStringLiteral("it grew past %1 bytes while it was read").arg(maxSize);
        if (contents.error.isEmpty()) {
            bytes.truncate(filled);
            contents.bytes = std::move(bytes);
        }
    }
    ::close(descriptor);
    return contents;
}

QString replace(const QString& path, const QByteArray& contents) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    // An early return leaves auto-removal on, so the QTemporaryFile destructor deletes the partial
    // temporary file.
    if (file.write(contents) != contents.size() || !file.flush())
        return file.errorString();
    // Syncing before the rename puts the data on disk before the name switches to it.
    if (::fsync(file.handle()) != 0)
        return systemError(errno);
    file.close();
    // rename() replaces the name itself, whatever it was: a symbolic link there
    // is not followed.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return systemError(errno);
    // The bytes now live under `path`; turning auto-removal off stops the destructor acting on the
    // temporary name.
    file.setAutoRemove(false);
    return {};
}

} // namespace RegularFile
