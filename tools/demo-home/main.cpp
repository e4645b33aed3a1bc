// Writes a demo home folder for VELK: a Messages database with conversations
// waiting for an answer, an address book with a few photos, and the files that
// show Full Disk Access as granted. Start VELK with HOME set to the folder.
//
//     velk-demo-home <folder> [--no-grants] [large history options]
//
// --no-grants leaves out the Full Disk Access files and the address book, so the
// permission screen shows. Any of the other options adds a large history beside the
// demo's conversations (see DemoHome::LargeHistory), for example a heavy user's
// home with ten camera photos among the waiting senders:
//
//     velk-demo-home /tmp/large --messages 1000000 --photos 10

#include "demohome.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

// Printed for any argument problem; the option names here must match the ones registered with the
// parser in main.
const char* const kUsage =
    "usage: velk-demo-home <folder> [--no-grants]\n"
    "         [--messages N] [--chats N] [--waiting N] [--waiting-messages N]\n"
    "         [--photos N] [--photo-size WIDTHxHEIGHT]\n"
    "  --messages N          messages of a large history, over the last 400 days\n"
    "  --chats N             its one-to-one conversations (default: one per 100 messages)\n"
    "  --waiting N           conversations that wait for an answer (default: one in six)\n"
    "  --waiting-messages N  their messages within the last two days (default: 3 each)\n"
    "  --photos N            waiting senders whose card has a JPEG photo\n"
    "  --photo-size WxH      the photos' pixels (default: 4032x3024, 12 megapixels)\n";

// Returns 2 for misuse, apart from the 1 that main returns when writing fails; the tests check
// both codes.
int usage(const QString& problem = {}) {
    if (!problem.isEmpty())
        std::fprintf(stderr, "velk-demo-home: %s\n", qPrintable(problem));
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption noGrants(QStringLiteral("no-grants"));
    // Options given a value name take an argument, so a bare --messages with nothing after it is a
    // parse error.
    const QCommandLineOption messages(QStringLiteral("messages"), {}, QStringLiteral("N"));
    const QCommandLineOption chats(QStringLiteral("chats"), {}, QStringLiteral("N"));
    const QCommandLineOption waiting(QStringLiteral("waiting"), {}, QStringLiteral("N"));
    const QCommandLineOption waitingMessages(QStringLiteral("waiting-messages"), {}, QStringLiteral("N"));
    const QCommandLineOption photos(QStringLiteral("photos"), {}, QStringLiteral("N"));
    const QCommandLineOption photoSize(QStringLiteral("photo-size"), {}, QStringLiteral("WxH"));
    parser.addOptions({noGrants, messages, chats, waiting, waitingMessages, photos, photoSize});
    // parse rather than process, so an unknown option such as --mesages comes back here and exits
    // 2 through usage instead of the parser ending the program itself.
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    // Exactly one folder is accepted; none or two both print usage.
    if (parser.positionalArguments().size() != 1)
        return usage();

    DemoHome::Options options;
    options.grants = !parser.isSet(noGrants);
    bool valid = true;
    // Reads an option as a whole number. "many" fails the conversion and "-5" fails the sign test,
    // and both clear valid instead of returning at once, so every option is read before a single
    // message is printed.
    const auto number = [&](const QCommandLineOption& option) {
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        valid = valid && ok && value >= 0;
        return value;
    };
    // Any one of these options turns the large history on; options left unset stay zero for
    // completed to fill in.
    const bool large = parser.isSet(messages) || parser.isSet(chats) || parser.isSet(waiting) ||
                       parser.isSet(waitingMessages) || parser.isSet(photos) || parser.isSet(photoSize);
    if (large) {
        DemoHome::LargeHistory history;
        if (parser.isSet(messages))
            history.messages = number(messages);
        if (parser.isSet(chats))
            history.chats = int(std::min<qint64>(number(chats), INT_MAX));
        if (parser.isSet(waiting))
            history.waitingSenders = int(std::min<qint64>(number(waiting), INT_MAX));
        if (parser.isSet(waitingMessages))
            history.waitingMessages = number(waitingMessages);
        if (parser.isSet(photos))
            history.photos = int(std::min<qint64>(number(photos), INT_MAX));
        if (parser.isSet(photoSize)) {
            // One to five digits on each side, so "640" alone fails the match; a zero, as in
            // 0x480, passes here and is refused later by completed.
            const auto match =
                QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(photoSize));
            valid = valid && match.hasMatch();
            // Runs even when the match failed; the captures are then empty and toInt gives 0, but
            // valid is already false, so this size is never used.
            history.photoSize = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        }
        if (!valid)
            return usage(QStringLiteral("a number is not a whole number of zero or more, or a size not WxH"));
        try {
            // completed fills in the defaults and throws Error when the numbers cannot go
            // together; that is also treated as misuse and exits 2 before any file is written.
            options.large = history.completed();
        } catch (const DemoHome::Error& error) {
            return usage(QString::fromUtf8(error.what()));
        }
    }

    // Made absolute so that the HOME= line printed at the end works from any directory.
    const QString folder = QDir(parser.positionalArguments().first()).absolutePath();
    // The timer covers only the write; its time is printed only for a large history.
    QElapsedTimer timer;
    timer.start();
    try {
        DemoHome::write(folder, options);
    } catch (const DemoHome::Error& error) {
        std::fprintf(stderr, "velk-demo-home: %s\n", error.what());
        // Write failures exit 1, for example a folder that holds files without the marker.
        return 1;
    }
    QTextStream out(stdout);
    out << "Demo home written to " << folder << '\n';
    if (options.large) {
        const DemoHome::LargeHistory& history = *options.large;
        // Prints the numbers after completed, so the defaults it filled in are shown rather than
        // the zeros that were given.
        out << "Large history: at least " << history.messages << " messages in " << history.chats
            << " conversations; " << history.waitingSenders << " senders waiting with "
            << history.waitingMessages << " messages; " << history.photos << " photos of "
            << history.photoSize.width() << 'x' << history.photoSize.height() << " pixels ("
            << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s)\n";
    }
    out << (options.grants ? "Full Disk Access and Contacts: granted\n"
                           : "Full Disk Access and Contacts: not granted (the permission screen shows)\n")
        << "Start VELK with HOME=" << folder << '\n';
    return 0;
}
