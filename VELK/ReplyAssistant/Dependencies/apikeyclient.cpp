/*
 * Opens the sealed API key. The stored symmetric key and the sealed text are both read as strict
 * Base64, the sealed bytes are built into an AES-GCM box and opened, and the result must be valid
 * UTF-8. The two settings keys are function-local statics, made once on first use. Every failure
 * is printed and becomes a return value instead of an exception.
 */
#include "apikeyclient.h"

#include "aesgcm.h"
#include "console.h"
#include "domainerror.h"

#include <QStringDecoder>

#include <optional>

namespace {

// Strict Base64: the standard alphabet with its padding and nothing else, not
// even a line break.
std::optional<QByteArray> decodeBase64(const QString& text) {
    // Padded Base64 always comes in groups of four characters, so any other length is refused
    // before decoding.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // toLatin1 below would change characters beyond ASCII, so they are refused here first.
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless, so each call decodes these bytes alone, and hasError reports any invalid sequence
    // among them.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

const Defaults::Key<QString>& APIKeyClient::symmetricKeySetting() {
    static const Defaults::Key<QString> key(QStringLiteral("symmetricKeyString"), QString(),
                                            Defaults::Domain::configuration);
    return key;
}

const Defaults::Key<QString>& APIKeyClient::encryptedAPIKeySetting() {
    static const Defaults::Key<QString> key(QStringLiteral("encryptedAPIKey"), QString(),
                                            Defaults::Domain::configuration);
    return key;
}

APIKeyClient::APIKeyClient(QString symmetricKeyString, QString encryptedAPIKey)
    : m_symmetricKeyString(std::move(symmetricKeyString)), m_encryptedAPIKey(std::move(encryptedAPIKey)) {}

std::shared_ptr<APIKeyClient> APIKeyClient::fromSettings() {
    return std::make_shared<APIKeyClient>(Defaults::get(symmetricKeySetting()),
                                          Defaults::get(encryptedAPIKeySetting()));
}

QString APIKeyClient::decryptAPIKey(const QString& sealedText) const {
    const auto key = decodeBase64(m_symmetricKeyString);
    // A key that is not Base64 gives the empty text without looking at the sealed text at all.
    if (!key) {
        printLine(QStringLiteral("Failed to decode Base64 string to data"));
        printLine(QStringLiteral("Error: Failed to decode or convert the symmetric key"));
        return {};
    }
    QByteArray opened;
    try {
        const auto sealed = decodeBase64(sealedText);
        // A sealed text that is not Base64 is thrown into the handler below, so it is reported the
        // same way as a box that fails to open.
        if (!sealed)
            throw DomainError(QStringLiteral("InvalidBase64String"), -1);
        opened = AesGcm::open(AesGcm::SealedBox::fromCombined(*sealed), *key);
    } catch (const std::exception& error) {
        // Descriptions of these errors name the failure, never the bytes.
        printLine(QStringLiteral("Decryption Error: ") + QString::fromUtf8(error.what()));
        return {};
    }
    // Bytes that open but are not UTF-8 give the marker text, not the empty one, so callers that
    // test only for emptiness will go on with it.
    return strictUtf8(opened).value_or(QStringLiteral("DecryptionFailed"));
}
