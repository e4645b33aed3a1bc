#include "apikeyclient.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

class SealAPIKeyTest : public QObject {
    Q_OBJECT

    static QString run(const QByteArray& input, const QString& configHome, int* exitCode) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome);
        tool.setProcessEnvironment(environment);
        tool.start(SEAL_API_KEY_PATH, QStringList());
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000))
            qFatal("the tool did not finish");
        *exitCode = tool.exitCode();
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }

private Q_SLOTS:
    // What the tool prints, pasted where it says, is opened back to the key.
    void sealedValuesOpenThroughTheSettings() {
        const QString apiKey = QStringLiteral("sk-proj-Wq4Yb8Ne2Hs6Kd1Pf9");
        QTemporaryDir configHome;
        int exitCode = -1;
        const QString output = run(apiKey.toUtf8() + "\n", configHome.path(), &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY(!output.contains(apiKey));

        const QString settingsFile = configHome.filePath("VELK/configuration.conf");
        QVERIFY2(output.contains(settingsFile), qPrintable(output));
        const auto lines = output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression("^symmetricKeyString=[A-Za-z0-9+/]{43}=$").match(lines[1]).hasMatch());
        QVERIFY(lines[2].startsWith("encryptedAPIKey="));

        QDir().mkpath(configHome.filePath("VELK"));
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + lines[1].toUtf8() + "\n" + lines[2].toUtf8() + "\n");
        file.close();

        QSettings settings(settingsFile, QSettings::IniFormat);
        const APIKeyClient client(settings.value("symmetricKeyString").toString(),
                                  settings.value("encryptedAPIKey").toString());
        QCOMPARE(client.decryptAPIKey(client.encryptedAPIKey()), apiKey);
    }

    void eachRunUsesAFreshKey() {
        QTemporaryDir configHome;
        int exitCode = -1;
        const QString first = run("sk-a\n", configHome.path(), &exitCode);
        const QString second = run("sk-a\n", configHome.path(), &exitCode);
        QVERIFY(first.split('\n')[1] != second.split('\n')[1]);
        QVERIFY(first.split('\n')[2] != second.split('\n')[2]);
    }

    void noKeyIsAnError() {
        QTemporaryDir configHome;
        int exitCode = -1;
        const QString output = run("", configHome.path(), &exitCode);
        QCOMPARE(exitCode, 1);
        QCOMPARE(output, QStringLiteral("No API key given on standard input.\n"));
    }
};

VELK_TEST_MAIN(SealAPIKeyTest)
#include "tst_sealapikey.moc"
