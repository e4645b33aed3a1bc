/*
 * Checks AesGcm sealing and opening with Qt Test data-driven slots: each _data slot fills a table
 * of rows, and its partner slot runs once per row, reading the row's columns with QFETCH. A sealed
 * box is the nonce, the ciphertext and the tag; the tests take it apart with
 * SealedBox::fromCombined and join it again with combined(). They check against fixed vectors,
 * round trips at each key size, fresh nonces, and the kind and description of each CryptoError
 * that open throws.
 */
#include "aesgcm.h"
#include "testsupport.h"

using AesGcm::CryptoError;

// Needed so that a CryptoError::Kind can be stored in a test row; addColumn and QFETCH in failures
// would not compile without it.
Q_DECLARE_METATYPE(CryptoError::Kind)

class AesGcmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Published GCM vectors (zero key, zero nonce), so the layout and the cipher
    // are checked against an independent implementation, not against seal().
    void opensKnownVectors_data() {
        QTest::addColumn<QByteArray>("combined");
        QTest::addColumn<QByteArray>("plaintext");
        QTest::newRow("16 zero bytes") << QByteArray::fromHex("000000000000000000000000"
                                                              "cea7403d4d606b6e074ec5d3baf39d18"
                                                              "d0d1c8a799996bf0265b98b5d48ab919")
                                       << QByteArray(16, '\0');
        // With an empty plaintext the combined form is 12 + 0 + 16 = 28 bytes, the smallest that
        // fromCombined accepts; the "27 bytes" failure row is one byte shorter.
        QTest::newRow("empty ciphertext, exactly 28 bytes")
            << QByteArray::fromHex("000000000000000000000000530f8afbc74536b9a963b4f1c4cb738b")
            << QByteArray();
    }
    void opensKnownVectors() {
        QFETCH(QByteArray, combined);
        QFETCH(QByteArray, plaintext);
        const auto box = AesGcm::SealedBox::fromCombined(combined);
        QCOMPARE(box.nonce.size(), 12);
        QCOMPARE(box.tag.size(), 16);
        // Decrypting the given bytes checks open on its own, apart from anything seal produced.
        QCOMPARE(AesGcm::open(box, QByteArray(32, '\0')), plaintext);
        // When seal is given an explicit nonce it must produce exactly the same bytes, which ties
        // seal's output to the same vector.
        QCOMPARE(AesGcm::seal(plaintext, QByteArray(32, '\0'), QByteArray(12, '\0')).combined(), combined);
    }

    void roundTripsEveryKeySize_data() {
        QTest::addColumn<int>("keySize");
        QTest::newRow("128") << 16;
        QTest::newRow("192") << 24;
        QTest::newRow("256") << 32;
    }
    void roundTripsEveryKeySize() {
        QFETCH(int, keySize);
        const QByteArray key = AesGcm::randomBytes(keySize);
        // Mixing ASCII and Cyrillic makes the UTF-8 byte count differ from the character count: 8
        // + 4 × 2 = 16 bytes.
        const QByteArray text = QStringLiteral("sk-test-ключ").toUtf8();
        const auto box = AesGcm::seal(text, key);
        // For the text above this is 12 + 16 + 16 = 44 bytes: the nonce, then a ciphertext as long
        // as the plaintext, then the tag.
        QCOMPARE(box.combined().size(), 12 + text.size() + 16);
        QCOMPARE(AesGcm::open(AesGcm::SealedBox::fromCombined(box.combined()), key), text);
    }

    void freshNoncesDiffer() {
        const QByteArray key = AesGcm::randomBytes(32);
        // Without a nonce argument, seal picks the nonce itself; two seals of the same text under
        // one key must not repeat it.
        QVERIFY(AesGcm::seal("same", key).nonce != AesGcm::seal("same", key).nonce);
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("combined");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<CryptoError::Kind>("kind");
        QTest::addColumn<QString>("description");

        const QByteArray key(32, '\x07');
        // The fixed nonce makes good reproducible; "secret" is 6 bytes, so good is 12 + 6 + 16 =
        // 34 bytes long.
        const QByteArray good = AesGcm::seal("secret", key, QByteArray(12, '\x01')).combined();
        QByteArray flippedCiphertext = good;
        // Index 13 lies just past the 12-byte nonce, inside the ciphertext.
        flippedCiphertext[13] = char(flippedCiphertext[13] ^ 0x01);
        QByteArray flippedTag = good;
        // The last byte belongs to the tag.
        flippedTag[flippedTag.size() - 1] = char(flippedTag[flippedTag.size() - 1] ^ 0x80);
        QByteArray flippedNonce = good;
        flippedNonce[0] = char(flippedNonce[0] ^ 0x01);

        QTest::newRow("27 bytes") << good.left(27) << key << CryptoError::Kind::incorrectParameterSize
                                  << "incorrectParameterSize";
        QTest::newRow("empty") << QByteArray() << key << CryptoError::Kind::incorrectParameterSize
                               << "incorrectParameterSize";
        QTest::newRow("no key") << good << QByteArray() << CryptoError::Kind::incorrectKeySize
                                << "incorrectKeySize";
        QTest::newRow("31-byte key") << good << key.left(31) << CryptoError::Kind::incorrectKeySize
                                     << "incorrectKeySize";
        // A key of the right length but the wrong value gets past the size check and fails
        // authentication.
        QTest::newRow("wrong key") << good << QByteArray(32, '\x08')
                                   << CryptoError::Kind::authenticationFailure << "authenticationFailure";
        QTest::newRow("altered ciphertext")
            << flippedCiphertext << key << CryptoError::Kind::authenticationFailure
            << "authenticationFailure";
        QTest::newRow("altered tag") << flippedTag << key << CryptoError::Kind::authenticationFailure
                                     << "authenticationFailure";
        QTest::newRow("altered nonce")
            << flippedNonce << key << CryptoError::Kind::authenticationFailure << "authenticationFailure";
    }
    void failures() {
        QFETCH(QByteArray, combined);
        QFETCH(QByteArray, key);
        QFETCH(CryptoError::Kind, kind);
        QFETCH(QString, description);
        // If open returns instead of throwing, QFAIL ends the row; otherwise both the kind and its
        // text form must match the row.
        try {
            (void)AesGcm::open(AesGcm::SealedBox::fromCombined(combined), key);
            QFAIL("the box opened");
        } catch (const CryptoError& error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.description(), description);
        }
    }
};

VELK_TEST_MAIN(AesGcmTest)
#include "tst_aesgcm.moc"
