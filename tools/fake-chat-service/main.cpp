// A chat-completions stand-in on the loopback interface. Prints its base URL on
// the first line of standard output, then serves until killed.
//
//     fake-chat-service [--port N] [--record FILE]

#include "fakechatservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers chat-completion requests with made-up drafts."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default: any free one)."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("record"),
                      QStringLiteral("Append the body of every request to FILE, one line each."),
                      QStringLiteral("FILE")});
    parser.process(app);

    FakeChatService service;
    QFile record(parser.value(QStringLiteral("record")));
    if (parser.isSet(QStringLiteral("record"))) {
        if (!record.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fputs("fake-chat-service: cannot open the record file\n", stderr);
            return 1;
        }
        service.setRecorder([&record](const QByteArray& body) {
            // One line per request, whatever the body holds.
            record.write(QByteArray(body).replace('\n', ' ') + '\n');
            record.flush();
        });
    }
    if (!service.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fputs("fake-chat-service: cannot listen on that port\n", stderr);
        return 1;
    }
    std::printf("%s\n", qPrintable(service.baseURL().toString()));
    std::fflush(stdout);
    return app.exec();
}
