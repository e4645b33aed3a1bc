// Writes a demo home folder for VELK: a Messages database with conversations
// waiting for an answer, an address book with a few photos, and the files that
// show Full Disk Access as granted. Start VELK with HOME set to the folder.
//
//     velk-demo-home <folder> [--no-grants]
//
// --no-grants leaves out the Full Disk Access files and the address book, so the
// permission screen shows.

#include "demohome.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool grants = !arguments.removeAll(QStringLiteral("--no-grants"));
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fputs("usage: velk-demo-home <folder> [--no-grants]\n", stderr);
        return 2;
    }
    const QString folder = QDir(arguments.first()).absolutePath();
    try {
        DemoHome::write(folder, {.grants = grants});
    } catch (const DemoHome::Error& error) {
        std::fprintf(stderr, "velk-demo-home: %s\n", error.what());
        return 1;
    }
    QTextStream(stdout) << "Demo home written to " << folder << '\n'
                        << (grants ? "Full Disk Access and Contacts: granted\n"
                                   : "Full Disk Access and Contacts: not granted (the permission screen "
                                     "shows)\n")
                        << "Start VELK with HOME=" << folder << '\n';
    return 0;
}
