// Checks the set-up program's detached Ed25519 signature with OpenSSL.
#include "update/SetupSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

QByteArray decodeSetupPublicKey(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != setupPublicKeySize)
        return QByteArray();
    return decoded.decoded;
}

bool verifySetupSignature(const QByteArray& publicKey, const unsigned char* data, qint64 size,
                          const QByteArray& signature)
{
    if (publicKey.size() != setupPublicKeySize || signature.size() != setupSignatureSize || size < 0)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), setupPublicKeySize),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            setupSignatureSize, size > 0 ? data : &empty, std::size_t(size)) == 1;
}

bool verifySetupFileSignature(const QByteArray& publicKey, const QString& path, const QByteArray& signature)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return verifySetupSignature(publicKey, nullptr, 0, signature);
    const uchar* data = file.map(0, size);
    if (!data)
        return false;
    const bool ok = verifySetupSignature(publicKey, data, size, signature);
    file.unmap(const_cast<uchar*>(data));
    return ok;
}
