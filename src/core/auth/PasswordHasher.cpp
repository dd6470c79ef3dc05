/*
 * Turns a salt and a password into one text by hashing both joined orders and, between them, the
 * joined digests of each.
 */
#include "PasswordHasher.h"

#include <QCryptographicHash>

QString PasswordHasher::md5hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString PasswordHasher::hash(const QString& salt, const QString& password) const
{
    const QString d1 = md5hex(password + salt);
    const QString d2 = md5hex(md5hex(password) + md5hex(salt));
    const QString d3 = md5hex(salt + password);
    return d1 + d2 + d3;
}
