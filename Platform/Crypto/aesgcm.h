#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// AES-GCM sealed boxes in the combined layout: a 12-byte nonce, the ciphertext,
// then the 16-byte authentication tag. Keys of 128, 192 and 256 bits are taken;
// no additional authenticated data is used.
namespace AesGcm {

inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;

class CryptoError : public std::runtime_error {
public:
    enum class Kind { incorrectKeySize, incorrectParameterSize, authenticationFailure, underlyingFailure };

    explicit CryptoError(Kind kind);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The case name, which is the error's textual description.
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

// A box split into its parts. Throws CryptoError(incorrectParameterSize) when the
// combined bytes are too short to hold a nonce and a tag.
struct SealedBox {
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;

    static SealedBox fromCombined(const QByteArray& combined);
    [[nodiscard]] QByteArray combined() const { return nonce + ciphertext + tag; }
};

// Decrypts and verifies a box. Throws CryptoError: incorrectKeySize for a key AES
// does not take, authenticationFailure for a wrong key or altered bytes.
QByteArray open(const SealedBox& box, const QByteArray& key);

// Encrypts under a key, with a fresh random nonce unless one is given.
SealedBox seal(const QByteArray& plaintext, const QByteArray& key,
               std::optional<QByteArray> nonce = std::nullopt);

// Bytes from the system's cryptographically secure generator.
QByteArray randomBytes(qsizetype count);

} // namespace AesGcm
