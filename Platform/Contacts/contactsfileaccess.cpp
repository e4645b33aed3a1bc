#include "contactsfileaccess.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Contacts {

int SystemFileAccess::readAccess(const QString& path, bool folder) const {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        // A file where a parent folder should be means the folder is not there.
        return errno == ENOTDIR ? ENOENT : errno;
    }
    if (folder && !S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (!folder && S_ISDIR(info.st_mode))
        return EISDIR;
    if (::access(native.constData(), folder ? (R_OK | X_OK) : R_OK) != 0)
        return errno;
    return 0;
}

} // namespace Contacts
