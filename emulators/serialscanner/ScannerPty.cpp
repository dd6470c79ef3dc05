/*
 * Owns both ends of a pseudo-terminal and the optional link to its device. Opening first closes
 * what was open, then creates the pair and the link; a failed link closes the pair again. Writing
 * goes to the master end and depends on a successful open.
 */
#include "ScannerPty.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ScannerPty::ScannerPty(const QString& linkPath) : m_link(linkPath) {}

ScannerPty::~ScannerPty()
{
    close();
}

bool ScannerPty::open(QString* error)
{
    close();
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        *error = QStringLiteral("openpty: ") + systemError();
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_device = QString::fromLocal8Bit(name);
    if (!m_link.isEmpty()) {
        // symlink fails when the path exists, so a leftover link has to go first.
        QFile::remove(m_link);
        if (::symlink(name, QFile::encodeName(m_link).constData()) != 0) {
            *error = QStringLiteral("cannot link %1 to %2: %3").arg(m_link, m_device, systemError());
            close();
            return false;
        }
    }
    return true;
}

void ScannerPty::close()
{
    // The link is removed only while a terminal is open, so repeated calls do not delete a path
    // this object no longer holds.
    if (!m_link.isEmpty() && m_master >= 0)
        QFile::remove(m_link);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_device.clear();
}

bool ScannerPty::write(const QByteArray& bytes, QString* error)
{
    if (m_master < 0) {
        *error = QStringLiteral("the scanner is unplugged");
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; the loop continues from there and retries after
        // a signal.
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("write: ") + systemError();
            return false;
        }
        done += n;
    }
    return true;
}

QString ScannerPty::path() const
{
    return m_link.isEmpty() ? m_device : m_link;
}
