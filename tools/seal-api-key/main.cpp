// Seals a chat-service API key for VELK: reads the key from standard input,
// seals it with AES-256-GCM under a fresh random key and prints the two Base64
// values with the settings they belong in. The key itself is never printed.
//
//     seal-api-key < key.txt

#include "aesgcm.h"
#include "apikeyclient.h"
#include "defaultsstore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line without echoing it when a person types it.
std::string readSecretLine() {
    const bool interactive = isatty(STDIN_FILENO);
    termios saved{};
    if (interactive) {
        std::fputs("API key: ", stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (interactive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1) {
        std::fputs("usage: seal-api-key < file-holding-the-key\n", stderr);
        return 2;
    }

    std::string apiKey = readSecretLine();
    if (apiKey.empty()) {
        std::fputs("No API key given on standard input.\n", stderr);
        return 1;
    }

    const QByteArray key = AesGcm::randomBytes(32);
    const QByteArray sealed =
        AesGcm::seal(QByteArray(apiKey.data(), qsizetype(apiKey.size())), key).combined();
    apiKey.assign(apiKey.size(), '\0');

    QTextStream out(stdout);
    out << "Add these two lines to the [General] section of " << DefaultsStore::configuration().fileName()
        << " (quit VELK first):\n"
        << APIKeyClient::symmetricKeySetting().name() << '=' << key.toBase64() << '\n'
        << APIKeyClient::encryptedAPIKeySetting().name() << '=' << sealed.toBase64() << '\n';
    return 0;
}
