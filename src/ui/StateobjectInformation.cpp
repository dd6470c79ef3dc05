/*
 * Answers the QML's questions about the program and holds a QML function until a popup closes. The
 * two display settings are read and checked once in the constructor and stay fixed afterwards,
 * while the connection state is asked of the data store on every call. Names, version and build
 * date come straight from constants.
 */
#include "StateobjectInformation.h"

#include "AppIdentity.h"
#include "ModuleStorage.h"
#include "orveldebug.h"

#include <QEventLoop>
#include <QJsonValue>
#include <QPointer>
#include <QVariant>

namespace {
const QString kTag = QStringLiteral("SO");
} // namespace

StateobjectInformation::StateobjectInformation(const QJsonObject& section, ModuleStorage* storage, QObject* parent)
    : QObject(parent), m_storage(storage)
{
    // Only a JSON boolean counts: the text "true" leaves the window framed.
    const QJsonValue fullScreen = section.value(QStringLiteral("FullScreen"));
    m_fullScreen = fullScreen.isBool() && fullScreen.toBool();

    // A whole JSON number; a text or a fraction gives the default.
    const QJsonValue fontSize = section.value(QStringLiteral("FontSize"));
    m_fontSize = fontSize.toInt(DefaultFontSize);
    // A size that is too small falls back to the default, not to the minimum: 5 becomes 12, while
    // 6 is kept. There is no upper limit.
    if (m_fontSize < MinimumFontSize) {
        logWarning(kTag, this,
                   QStringLiteral("FontSize %1 is below %2, using %3")
                       .arg(m_fontSize)
                       .arg(MinimumFontSize)
                       .arg(DefaultFontSize));
        m_fontSize = DefaultFontSize;
    }
    logInfo(kTag, this, QStringLiteral("App font size: %1").arg(m_fontSize));
}

StateobjectInformation::~StateobjectInformation() = default;

QString StateobjectInformation::getAppName()
{
    return QString::fromLatin1(AppIdentity::Name);
}

QString StateobjectInformation::getAppVersion()
{
    return QString::fromLatin1(AppIdentity::Version);
}

QString StateobjectInformation::getBuildDate()
{
    return QString::fromLatin1(AppIdentity::BuildDate);
}

QString StateobjectInformation::getCompanyDomain()
{
    return QString::fromLatin1(AppIdentity::OrganizationDomain);
}

QString StateobjectInformation::getCompanyName()
{
    return QString::fromLatin1(AppIdentity::OrganizationName);
}

bool StateobjectInformation::getNetworkState()
{
    return m_storage != nullptr && m_storage->isConnected();
}

bool StateobjectInformation::isFullscreen()
{
    return m_fullScreen;
}

int StateobjectInformation::getAppFontSize()
{
    return m_fontSize;
}

void StateobjectInformation::waitPopupClosed(QObject* popupObject)
{
    if (!popupObject) {
        qWarning("waitPopupClosed: popupObject is null");
        return;
    }
    // An object without an "opened" property gives an invalid variant, which reads as false, so
    // the call returns at once.
    if (!popupObject->property("opened").toBool())
        return;

    QEventLoop loop;
    // The popup may be destroyed while the loop runs, so the raw pointer cannot be relied on
    // afterwards; this one turns null by itself.
    QPointer<QObject> popup(popupObject);
    // By name: the popup is any object with a closed() signal.
    const QMetaObject::Connection closed = connect(popupObject, SIGNAL(closed()), &loop, SLOT(quit()));
    // Checked before the loop starts: without this connection, closing the popup would not end the
    // wait.
    if (!closed) {
        qWarning("waitPopupClosed: %s has no closed() signal", popupObject->metaObject()->className());
        return;
    }
    // A popup destroyed while open would never send closed().
    const QMetaObject::Connection destroyed = connect(popupObject, &QObject::destroyed, &loop, &QEventLoop::quit);

    loop.exec();

    // A popup that still exists may open and close again, so its links to the local loop are
    // removed. If it is gone, Qt has already dropped them.
    if (popup) {
        disconnect(closed);
        disconnect(destroyed);
    }
}
