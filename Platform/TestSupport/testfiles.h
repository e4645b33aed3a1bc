#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Files as tests put them in the way of the code under test.
namespace TestSupport {

// The whole file; a file that cannot be read ends the test process.
QByteArray fileContents(const QString& path);
// Writes over the file in place, as `cp` does: the same inode, new bytes.
void overwriteInPlace(const QString& path, const QByteArray& bytes);
// The file's inode, 0 when there is none.
ino_t inode(const QString& path);
// Makes a FIFO; one that cannot be made ends the test process.
void makeFifo(const QString& path);
// Lets a reader that waits in open() for a writer at a FIFO there go on, so that a
// test that finds it stuck fails instead of hanging its process at exit.
void releaseFifo(const QString& path);

} // namespace TestSupport
