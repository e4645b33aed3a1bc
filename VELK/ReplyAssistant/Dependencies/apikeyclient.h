#pragma once

#include "defaults.h"
#include "dependencies.h"

#include <QString>

#include <memory>

// Opens the chat service's API key, which is kept sealed with AES-GCM beside
// the symmetric key that opens it. Failures are written to standard output and
// give the empty text, which callers treat as a missing key.
class APIKeyClientProtocol {
public:
    virtual ~APIKeyClientProtocol() = default;
    [[nodiscard]] virtual QString decryptAPIKey(const QString& sealedText) const = 0;
};

class APIKeyClient final : public APIKeyClientProtocol {
public:
    // Where the two values are kept; both are empty until the user stores a
    // sealed key of their own (see tools/seal-api-key).
    static const Defaults::Key<QString>& symmetricKeySetting();
    static const Defaults::Key<QString>& encryptedAPIKeySetting();

    APIKeyClient(QString symmetricKeyString, QString encryptedAPIKey);
    // A client over the two stored settings as they are now.
    static std::shared_ptr<APIKeyClient> fromSettings();

    // The Base64 text of the symmetric key.
    [[nodiscard]] const QString& symmetricKeyString() const { return m_symmetricKeyString; }
    // The Base64 text of the sealed key: 12-byte nonce, ciphertext, 16-byte tag.
    [[nodiscard]] const QString& encryptedAPIKey() const { return m_encryptedAPIKey; }

    // Opens a sealed key with the symmetric key. Answers the key, the empty text
    // on failure, or "DecryptionFailed" when the opened bytes are not UTF-8.
    // Never writes the key anywhere. Safe on any thread.
    [[nodiscard]] QString decryptAPIKey(const QString& sealedText) const override;

private:
    QString m_symmetricKeyString;
    QString m_encryptedAPIKey;
};

struct APIKeyClientKey {
    using Value = std::shared_ptr<APIKeyClient>;
    static constexpr const char* name = "apiKeyClient";
    static Value liveValue() { return APIKeyClient::fromSettings(); }
    static Value testValue() { return APIKeyClient::fromSettings(); }
};
