#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that must be plain files. Opening a FIFO for reading waits until something
// writes to it, and a folder or a device at the name never reads as the file that
// was meant; these helpers look before anything is opened, and open without waiting.
namespace RegularFile {

// Why what is at `path` (symbolic links followed) is not a regular file, such as
// "it is a FIFO, not a regular file"; empty when it is one or when nothing is there.
[[nodiscard]] QString problem(const QString& path);

enum class Links { follow, refuse };

struct Contents {
    // Absent when the file was not read; `error` says why.
    std::optional<QByteArray> bytes;
    QString error;
    // Nothing at the path: not an error worth a word.
    bool missing = false;
};

// Reads the regular file at `path` whole, or nothing when it holds more than
// maxSize bytes. With Links::refuse a symbolic link at the name is not followed.
[[nodiscard]] Contents read(const QString& path, qint64 maxSize, Links links = Links::follow);

// Puts a new regular file with `contents` in place of whatever is at `path`: the
// bytes go to a temporary file in the same folder, which is then renamed to the
// name. A symbolic link at the name is replaced, not written through, and a reader
// never sees half a file. Empty when done; otherwise why not.
[[nodiscard]] QString replace(const QString& path, const QByteArray& contents);

} // namespace RegularFile
