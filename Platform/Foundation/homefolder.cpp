/*
 * Finds the home folder from the environment or the password database and expands a leading tilde
 * against it.
 */
#include "homefolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

QString homeDirectory() {
    const char* env = std::getenv("HOME");
    if (env && env[0] == '/')
        return QString::fromLocal8Bit(env);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QStringLiteral("/");
}

QString expandTilde(const QString& path) {
    if (path == QLatin1String("~"))
        return homeDirectory();
    if (path.startsWith(QLatin1String("~/"))) {
        QString home = homeDirectory();
        // A trailing slash is dropped first, so HOME "/home/u/" with "~/a" gives "/home/u/a" and
        // not "/home/u//a".
        if (home.endsWith(QLatin1Char('/')))
            home.chop(1);
        return home + path.mid(1);
    }
    return path;
}
