#include "aesgcm.h"
#include "apikeyclient.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// A fixed 256-bit key for boxes made here.
const QByteArray& fixedKey() {
    static const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"
                                                      "101112131415161718191a1b1c1d1e1f");
    return key;
}

QString expectedKey(const QByteArray& plaintext) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(plaintext);
    return decoder.hasError() ? QStringLiteral("DecryptionFailed") : text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refused key writes its lines to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

// The two settings that hold the sealed API key, as a person may have pasted
// them: the symmetric key on the first line, the sealed key after it. Then the
// bytes as a sealed box in the combined layout, and as a key sealed here, which
// must open to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QString symmetricKey = QString::fromUtf8(lineEnd < 0 ? bytes : bytes.first(lineEnd));
    const QString sealed = lineEnd < 0 ? QString() : QString::fromUtf8(bytes.sliced(lineEnd + 1));
    (void)APIKeyClient(symmetricKey, sealed).decryptAPIKey(sealed);

    try {
        (void)AesGcm::open(AesGcm::SealedBox::fromCombined(bytes), fixedKey());
        // Only a box made with the key opens.
        __builtin_trap();
    } catch (const AesGcm::CryptoError&) {
    }

    const AesGcm::SealedBox box = AesGcm::seal(bytes, fixedKey(), QByteArray(AesGcm::nonceSize, '\x07'));
    const APIKeyClient client(QString::fromLatin1(fixedKey().toBase64()),
                              QString::fromLatin1(box.combined().toBase64()));
    if (client.decryptAPIKey(client.encryptedAPIKey()) != expectedKey(bytes))
        __builtin_trap();
    return 0;
}
