/*
 * Wraps OpenSSL's EVP interface for AES-GCM. seal encrypts plaintext under a key and a nonce, and
 * returns the nonce, ciphertext and tag as separate fields of a SealedBox. open reverses this, and
 * throws unless the tag verifies. Every failure is thrown as a CryptoError, whose kind also names
 * its message. Each call builds and frees its own cipher context, so calls share no state.
 */
#include "aesgcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace AesGcm {
namespace {

// Supplies the exception's message text; the return after the switch covers values of the enum
// that no case lists.
const char* caseName(CryptoError::Kind kind) {
    switch (kind) {
    case CryptoError::Kind::incorrectKeySize:
        return "incorrectKeySize";
    case CryptoError::Kind::incorrectParameterSize:
        return "incorrectParameterSize";
    case CryptoError::Kind::authenticationFailure:
        return "authenticationFailure";
    case CryptoError::Kind::underlyingFailure:
        return "underlyingFailure";
    }
    return "underlyingFailure";
}

// The key's length alone picks the AES variant; any other length gives null, which open and seal
// turn into incorrectKeySize.
const EVP_CIPHER* cipherFor(const QByteArray& key) {
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The unique_ptr frees the context on every return and on every exception thrown after this point.
CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    return context;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

CryptoError::CryptoError(Kind kind) : std::runtime_error(caseName(kind)), m_kind(kind) {}

// The buffer is laid out as nonce, ciphertext, tag; a buffer of exactly nonceSize + tagSize bytes
// gives an empty ciphertext.
SealedBox SealedBox::fromCombined(const QByteArray& combined) {
    if (combined.size() < nonceSize + tagSize)
        throw CryptoError(CryptoError::Kind::incorrectParameterSize);
    return {combined.left(nonceSize), combined.mid(nonceSize, combined.size() - nonceSize - tagSize),
            combined.right(tagSize)};
}

QByteArray open(const SealedBox& box, const QByteArray& key) {
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher)
        throw CryptoError(CryptoError::Kind::incorrectKeySize);
    if (box.nonce.size() != nonceSize || box.tag.size() != tagSize)
        throw CryptoError(CryptoError::Kind::incorrectParameterSize);

    CipherContext context = newContext();
    // The nonce length must be set after the cipher is chosen and before the key and nonce are
    // supplied, hence the two init calls.
    if (EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(box.nonce)) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);

    // GCM is a stream mode, so the plaintext is as long as the ciphertext.
    QByteArray plaintext(box.ciphertext.size(), Qt::Uninitialized);
    int written = 0;
    // The update is skipped for an empty ciphertext, so an empty message still goes through the
    // tag check below.
    if (!box.ciphertext.isEmpty() &&
        EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, bytes(box.ciphertext),
                          int(box.ciphertext.size())) != 1)
        throw CryptoError(CryptoError::Kind::authenticationFailure);

    // The tag is copied because the ctrl call takes a non-const pointer.
    QByteArray tag = box.tag;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    int finalWritten = 0;
    // Nothing is handed out unless the tag matches.
    if (EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) != 1)
        throw CryptoError(CryptoError::Kind::authenticationFailure);
    plaintext.truncate(written + finalWritten);
    return plaintext;
}

SealedBox seal(const QByteArray& plaintext, const QByteArray& key, std::optional<QByteArray> nonce) {
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher)
        throw CryptoError(CryptoError::Kind::incorrectKeySize);
    SealedBox box;
    // A nonce that isn't supplied is drawn at random; a supplied one must still be exactly
    // nonceSize bytes.
    box.nonce = nonce.value_or(randomBytes(nonceSize));
    if (box.nonce.size() != nonceSize)
        throw CryptoError(CryptoError::Kind::incorrectParameterSize);

    CipherContext context = newContext();
    if (EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(box.nonce)) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);

    box.ciphertext = QByteArray(plaintext.size(), Qt::Uninitialized);
    int written = 0;
    if (!plaintext.isEmpty() && EVP_EncryptUpdate(context.get(), bytes(box.ciphertext), &written,
                                                  bytes(plaintext), int(plaintext.size())) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    int finalWritten = 0;
    if (EVP_EncryptFinal_ex(context.get(), bytes(box.ciphertext) + written, &finalWritten) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    // The ciphertext is cut to what the update and final calls actually wrote.
    box.ciphertext.truncate(written + finalWritten);

    // The tag exists only after the final call, so it is read last.
    box.tag = QByteArray(tagSize, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), box.tag.data()) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    return box;
}

QByteArray randomBytes(qsizetype count) {
    QByteArray result(count, Qt::Uninitialized);
    // A count of zero gives an empty array without calling RAND_bytes.
    if (count > 0 && RAND_bytes(bytes(result), int(count)) != 1)
        throw CryptoError(CryptoError::Kind::underlyingFailure);
    return result;
}

} // namespace AesGcm
