/*
 * Generates an Ed25519 key pair with OpenSSL on construction and frees it on destruction; a test
 * asks valid() first, then signs data and hands out the matching public key.
 */
#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <cstddef>

// A signing key made for one test, as the maker would hold it.
class Ed25519TestKey {
public:
    Ed25519TestKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        // The key is null on entry, so keygen allocates it; if a step fails it stays null, which
        // valid() reports.
        if (ctx && EVP_PKEY_keygen_init(ctx) == 1)
            EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Ed25519TestKey() { EVP_PKEY_free(key); }
    // A copy would free the same key twice.
    Ed25519TestKey(const Ed25519TestKey&) = delete;
    Ed25519TestKey& operator=(const Ed25519TestKey&) = delete;

    bool valid() const { return key != nullptr; }

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        std::size_t size = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    // The setting's form of the public key.
    QString publicKeySetting() const { return QString::fromLatin1(publicKey().toBase64()); }

    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest is null because Ed25519 does its own hashing, and it signs the whole message
        // in one call, without updates.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* key = nullptr;
};
