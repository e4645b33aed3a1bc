/*
 * Checks how APIKeyClient opens a sealed API key. A data table pairs a Base64 symmetric key and
 * sealed text with the expected plaintext and the exact console lines printed, and each row also
 * checks that the key text appears in no console line or log entry. Further tests check the two
 * settings names, reading a client from stored settings, and that the registry creates its value
 * once. init clears the defaults before every test so stored settings do not carry over.
 */
#include "aesgcm.h"
#include "apikeyclient.h"
#include "console.h"
#include "logger.h"
#include "testsupport.h"

namespace {

const QString apiKey = QStringLiteral("sk-proj-Zx81qLm0Tt7vWc3R");
const QByteArray symmetricKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Seals with the 32-byte key unless another is passed, then Base64-encodes the combined bytes.
// This gives the text form APIKeyClient expects.
QString sealed(const QByteArray& plaintext, const QByteArray& key = symmetricKey) {
    return QString::fromLatin1(AesGcm::seal(plaintext, key).combined().toBase64());
}

QString base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class APIKeyClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Defaults::removeAll(); }

    void opens_data() {
        QTest::addColumn<QString>("symmetricKeyString");
        QTest::addColumn<QString>("sealedText");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("lines");

        const QString key = base64(symmetricKey);
        const QString good = sealed(apiKey.toUtf8());
        // Flipping bit 0x20 of byte 20 keeps the length and the Base64 valid, so the failure comes
        // from authentication rather than parsing.
        QByteArray tampered = QByteArray::fromBase64(good.toLatin1());
        tampered[20] = char(tampered[20] ^ 0x20);
        const QString sizeError = QStringLiteral("Decryption Error: incorrectParameterSize");

        QTest::newRow("a sealed key") << key << good << apiKey << QStringList();
        QTest::newRow("a 128-bit key") << base64(symmetricKey.left(16))
                                       << sealed("short", symmetricKey.left(16)) << "short" << QStringList();
        // All three key rows fail in the key's Base64 decoding, before any decryption is tried,
        // and print the same two lines.
        QTest::newRow("symmetric key not Base64")
            << "not*base64" << good << ""
            << QStringList{"Failed to decode Base64 string to data",
                           "Error: Failed to decode or convert the symmetric key"};
        QTest::newRow("symmetric key with a line break")
            << key + "\n"
            << good << ""
            << QStringList{"Failed to decode Base64 string to data",
                           "Error: Failed to decode or convert the symmetric key"};
        // Base64 of 32 bytes is 43 characters plus one '=', 44 in all. Chopping one character
        // removes the padding, and the decoder rejects it.
        QTest::newRow("symmetric key without padding")
            << key.chopped(1) << good << ""
            << QStringList{"Failed to decode Base64 string to data",
                           "Error: Failed to decode or convert the symmetric key"};
        // A trailing line feed, an inner space or a non-ASCII letter in the sealed text each fail
        // as invalid Base64, unlike the key, which reports its own two lines.
        QTest::newRow("sealed text with a line feed")
            << key << good + "\n"
            << "" << QStringList{"Decryption Error: Error Domain=InvalidBase64String Code=-1 \"(null)\""};
        QTest::newRow("sealed text with a space")
            << key << good.left(8) + " " + good.mid(8) << ""
            << QStringList{"Decryption Error: Error Domain=InvalidBase64String Code=-1 \"(null)\""};
        QTest::newRow("sealed text with a non-ASCII letter")
            << key << good.left(8) + QStringLiteral("é") + good.mid(9) << ""
            << QStringList{"Decryption Error: Error Domain=InvalidBase64String Code=-1 \"(null)\""};
        QTest::newRow("27 sealed bytes")
            << key << base64(QByteArray(27, 'x')) << "" << QStringList{sizeError};
        // With both values empty, the size error wins over the key-size error seen in "an empty
        // key". The sealed text's size is therefore checked before the key's size.
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "" << QStringList{sizeError};
        QTest::newRow("a 31-byte key") << base64(symmetricKey.left(31)) << good << ""
                                       << QStringList{"Decryption Error: incorrectKeySize"};
        QTest::newRow("an empty key")
            << "" << good << "" << QStringList{"Decryption Error: incorrectKeySize"};
        // A well-formed key of the right size that is not the sealing key fails authentication,
        // the same as altered bytes.
        QTest::newRow("another key") << base64(QByteArray(32, 'k')) << good << ""
                                     << QStringList{"Decryption Error: authenticationFailure"};
        QTest::newRow("altered bytes")
            << key << base64(tampered) << "" << QStringList{"Decryption Error: authenticationFailure"};
        // Sealing zero bytes opens to an empty string with no console line, unlike the failure
        // rows, which also give "".
        QTest::newRow("empty ciphertext") << key << sealed(QByteArray()) << "" << QStringList();
        // Plaintext that is not valid UTF-8 opens but yields the literal "DecryptionFailed", with
        // nothing printed.
        QTest::newRow("not UTF-8") << key << sealed("\xc3\x28 key") << "DecryptionFailed" << QStringList();
    }
    void opens() {
        QFETCH(QString, symmetricKeyString);
        QFETCH(QString, sealedText);
        QFETCH(QString, result);
        QFETCH(QStringList, lines);

        ConsoleCapture console;
        LogCapture log;
        // decryptAPIKey is given the client's own stored sealed text, so each row tests the pair
        // it was built with.
        const APIKeyClient client(symmetricKeyString, sealedText);
        QCOMPARE(client.decryptAPIKey(client.encryptedAPIKey()), result);
        QCOMPARE(console.lines(), lines);
        for (const QString& line : console.lines())
            QVERIFY(!line.contains(apiKey));
        for (const LogEntry& entry : log.entries())
            QVERIFY(!entry.text.contains(apiKey));
    }

    void aStoredKeyIsReadFromTheSettings() {
        QCOMPARE(APIKeyClient::symmetricKeySetting().name(), QStringLiteral("symmetricKeyString"));
        QCOMPARE(APIKeyClient::encryptedAPIKeySetting().name(), QStringLiteral("encryptedAPIKey"));
        QCOMPARE(Defaults::get(APIKeyClient::symmetricKeySetting()), QString());
        QCOMPARE(Defaults::get(APIKeyClient::encryptedAPIKeySetting()), QString());

        Defaults::set(APIKeyClient::symmetricKeySetting(), base64(symmetricKey));
        Defaults::set(APIKeyClient::encryptedAPIKeySetting(), sealed(apiKey.toUtf8()));
        const auto client = APIKeyClient::fromSettings();
        // 44 is the Base64 length of the 32-byte key, so the stored string comes back unchanged.
        QCOMPARE(client->symmetricKeyString().size(), 44);
        QCOMPARE(client->decryptAPIKey(client->encryptedAPIKey()), apiKey);
    }

    void registryValueIsMadeOnce() {
        // Resetting forces the next get to build a fresh value, so the test does not depend on
        // earlier tests.
        Dependencies::reset<APIKeyClientKey>();
        const auto first = Dependencies::get<APIKeyClientKey>();
        QCOMPARE(Dependencies::get<APIKeyClientKey>(), first);
    }
};

VELK_TEST_MAIN(APIKeyClientTest)
#include "tst_apikeyclient.moc"
