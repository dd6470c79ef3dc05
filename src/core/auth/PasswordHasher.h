#pragma once

#include <QString>

// Computes the salted password digest kept in every user's "Password":
// 96 lower-case hexadecimal characters made of three MD5 digests,
//   md5(p + S) + md5(md5(p) + md5(S)) + md5(S + p),
// each MD5 taken over UTF-8 bytes and written as lower-case hexadecimal.
// Every till and the back office that share a data store compute the same
// text, so the composition must never change.
class PasswordHasher
{
public:
    QString hash(const QString& salt, const QString& password) const;

    // The MD5 digest of the UTF-8 bytes of text, 32 lower-case hex digits.
    static QString md5hex(const QString& text);
};
