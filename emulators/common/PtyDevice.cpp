/*
 * Creates a pseudo-terminal pair, moves bytes between its master end and Qt signals, and converts
 * bytes to and from hexadecimal text. open() sets up both descriptors, the optional link and a
 * notifier that wakes readAvailable(), which emits received(); send() writes straight to the
 * master. close() undoes all of this and may be called repeatedly.
 */
#include "PtyDevice.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyDevice::PtyDevice(QObject* parent) : QObject(parent) {}

PtyDevice::~PtyDevice()
{
    close();
}

bool PtyDevice::open(const QString& linkPath, QString* error)
{
    // Releases the descriptors and the notifier of an earlier open(), which would otherwise leak.
    close();
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[256] = {0};
    int master = -1;
    int terminal = -1;
    if (::openpty(&master, &terminal, name, &raw, nullptr) != 0) {
        *error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);

    // Stored before the link is made, so that close() can release both descriptors when symlink()
    // fails.
    m_master = master;
    m_terminal = terminal;
    m_terminalPath = QString::fromLocal8Bit(name);
    m_linkPath = linkPath;
    if (!m_linkPath.isEmpty()) {
        // symlink() refuses an existing name, so a leftover link has to go first.
        QFile::remove(m_linkPath);
        if (::symlink(name, QFile::encodeName(m_linkPath).constData()) != 0) {
            *error = QStringLiteral("cannot create the link %1: %2")
                         .arg(m_linkPath, QString::fromLocal8Bit(std::strerror(errno)));
            close();
            return false;
        }
    }
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyDevice::readAvailable);
    return true;
}

void PtyDevice::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    // Only the link is removed; m_linkPath keeps its value, so portPath() still gives the name
    // while unplugged.
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    if (m_terminal >= 0)
        ::close(m_terminal);
    if (m_master >= 0)
        ::close(m_master);
    m_terminal = -1;
    m_master = -1;
}

qint64 PtyDevice::send(const QByteArray& bytes)
{
    if (m_master < 0)
        return -1;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The master is non-blocking, so a full terminal buffer ends up here and the caller
            // gets a count below bytes.size().
            break;
        }
        done += n;
    }
    return done;
}

void PtyDevice::readAvailable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            emit received(QByteArray(buffer, int(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: everything read. EIO cannot happen while the stand-in holds
        // the terminal end itself; should it happen, stop listening rather
        // than spin on a descriptor that stays readable.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_notifier->setEnabled(false);
        return;
    }
}

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

bool parseHexBytes(const QString& text, QByteArray* bytes)
{
    QByteArray digits;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        // Characters outside ASCII become NUL and fail the digit test, instead of being narrowed
        // to a byte that might pass it.
        const char ch = c.unicode() < 128 ? char(c.unicode()) : '\0';
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')))
            return false;
        digits.append(ch);
    }
    // Blanks are already gone, so "F8 5" counts as three digits and fails. Empty text passes and
    // gives no bytes.
    if (digits.size() % 2 != 0)
        return false;
    *bytes = QByteArray::fromHex(digits);
    return true;
}
