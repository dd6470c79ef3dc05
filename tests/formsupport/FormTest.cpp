#include "FormTest.h"

#include "AppIdentity.h"
#include "SteadyListModel.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QTimer>
#include <QtTest>

namespace FormTest {

namespace {

// The record of warnings, shared by the handler (any thread) and the helper.
QMutex g_mutex;
QStringList g_warnings;
QList<QRegularExpression> g_allowed;
// Null means that no handler is next in line, and messages are printed to stderr.
QtMessageHandler g_previous = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Warnings, critical and fatal messages are recorded; debug and info messages are only handed
    // on.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&g_mutex);
        bool allowed = false;
        for (const QRegularExpression& pattern : std::as_const(g_allowed)) {
            // A pattern may match anywhere in the message: "timeout" also allows "read timeout on
            // port". It sees the bare text, without the file and line added below.
            if (pattern.match(message).hasMatch()) {
                allowed = true;
                break;
            }
        }
        if (!allowed) {
            QString where;
            if (context.file)
                where = QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(context.file)).arg(context.line);
            g_warnings.append(message + where);
        }
    }
    // The pointer is copied under the lock but called outside it, so a slow handler does not hold
    // up other threads.
    QtMessageHandler next = nullptr;
    {
        QMutexLocker lock(&g_mutex);
        next = g_previous;
    }
    if (next) {
        next(type, context, message);
    } else {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
    }
}

// Puts the recording handler first. Qt Test installs its own handler when it
// starts logging; the recording handler then sits in front of it and hands
// every message on, so ignoreWarning() and the test log keep working.
void installRecordingHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(recordingHandler);
    // If the recording handler was already in front, g_previous must stay as it is; storing the
    // handler there would make it call itself without end.
    if (previous != recordingHandler) {
        QMutexLocker lock(&g_mutex);
        g_previous = previous;
    }
}

QString safeFileName(const QString& name)
{
    QString result = name;
    // Each run of other characters becomes one underscore: "pay: QR / 1" gives "pay_QR_1". Slashes
    // go too, so a name cannot point into a subfolder.
    result.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    return result;
}

} // namespace

Helper::Helper(QObject* parent) : QObject(parent) {}

void Helper::beginTest(const QString& testName)
{
    Q_UNUSED(testName)
    installRecordingHandler();
}

QStringList Helper::takeWarnings()
{
    installRecordingHandler();
    QMutexLocker lock(&g_mutex);
    const QStringList result = g_warnings;
    g_warnings.clear();
    g_allowed.clear();
    return result;
}

void Helper::allowWarning(const QString& pattern)
{
    QMutexLocker lock(&g_mutex);
    g_allowed.append(QRegularExpression(pattern));
}

QString Helper::screensDir() const
{
    // The variable is used as it is, without the suite's name. Otherwise a program in /b/bin saves
    // to /b/screens/ plus its application name.
    QString dir = qEnvironmentVariable("ORVEL_SCREENS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screens/") +
              QCoreApplication::applicationName();
    return QDir::cleanPath(dir);
}

QString Helper::saveScreen(QQuickItem* item, const QString& name)
{
    // The qWarning() calls in this method land in the same record as QML warnings, so a failed
    // picture is noticed even if the caller ignores the empty path.
    if (!item || !item->window()) {
        qWarning("saveScreen: the item is not shown in a window");
        return QString();
    }
    QQuickWindow* window = item->window();
    // A window shown a moment ago may not have its size yet.
    if (!window->isExposed())
        (void)QTest::qWaitForWindowExposed(window, 3000);
    QQuickItem* scene = window->contentItem();
    // The grab takes its size from the item, and an item without a size cannot be grabbed.
    if (scene->width() <= 0 || scene->height() <= 0)
        scene->setSize(window->size());
    const QSharedPointer<QQuickItemGrabResult> grab = scene->grabToImage();
    if (!grab) {
        qWarning("saveScreen: the scene cannot be grabbed");
        return QString();
    }
    // The grab is taken at the next frame; wait for it with events running.
    QEventLoop loop;
    // Both the finished grab and the time-out end the loop; this flag tells them apart.
    bool ready = false;
    connect(grab.data(), &QQuickItemGrabResult::ready, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // A scene that does not change may draw no new frame, so one is requested.
    window->update();
    if (!ready)
        loop.exec();
    if (!ready) {
        qWarning("saveScreen: no frame was rendered within 5 s");
        return QString();
    }
    const QString dir = screensDir();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + safeFileName(name) + QStringLiteral(".png");
    if (!grab->saveToFile(path)) {
        qWarning("saveScreen: cannot write %s", qPrintable(path));
        return QString();
    }
    return path;
}

QString Helper::localeDecimalPoint() const
{
    return QLocale().decimalPoint();
}

void Helper::keyClickIn(QObject* window, int key, int modifiers)
{
    QTest::keyClick(qobject_cast<QWindow*>(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

void Helper::keyTextIn(QObject* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(qobject_cast<QWindow*>(window), c.toLatin1());
}

Setup::Setup(QObject* parent) : QObject(parent) {}

Setup::~Setup() = default;

bool Setup::setUp(QString& failure)
{
    Q_UNUSED(failure)
    return true;
}

void Setup::tearDown() {}

void Setup::publish(const QString& name, QObject* object)
{
    publish(name, QVariant::fromValue(object));
}

void Setup::publish(const QString& name, const QVariant& value)
{
    // A name is replaced in place and so stays unique, which lets unpublish() stop at the first
    // match.
    for (auto& entry : m_names) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_names.append({name, value});
}

void Setup::unpublish(const QString& name)
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).first == name) {
            m_names.removeAt(i);
            return;
        }
    }
}

void Setup::republish(const QString& name, QObject* object)
{
    publish(name, object);
    // The engine pointer is null before the first document and after an engine is destroyed; then
    // only the list for later documents changes.
    if (m_engine)
        m_engine->rootContext()->setContextProperty(name, object);
}

void Setup::withdraw(const QString& name)
{
    unpublish(name);
    // A context property cannot be removed, so it is overwritten with an invalid value.
    if (m_engine)
        m_engine->rootContext()->setContextProperty(name, QVariant());
}

void Setup::qmlEngineAvailable(QQmlEngine* engine)
{
    installRecordingHandler();
    SteadyListModel::registerQmlType();
    m_engine = engine;
    QQmlContext* root = engine->rootContext();
    root->setContextProperty(QStringLiteral("formTest"), &m_helper);
    root->setContextProperty(QStringLiteral("testSetup"), this);
    for (const auto& entry : std::as_const(m_names)) {
        if (entry.second.canConvert<QObject*>() &&
            entry.second.metaType().flags().testFlag(QMetaType::PointerToQObject))
            root->setContextProperty(entry.first, entry.second.value<QObject*>());
        else
            root->setContextProperty(entry.first, entry.second);
    }
}

// Returns the result of the test run, or 1 when setUp() fails or when passed tests leave warnings
// behind.
int run(int argc, char** argv, const char* name, const char* sourceDir, Setup& setup)
{
    // As the program entry does before the GUI starts.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Fusion");

    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(AppIdentity::OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::OrganizationDomain));
    // Must come before screensDir() is asked, since its default folder ends in this name.
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    installRecordingHandler();

    // The pictures of this run only.
    const QString screens = Helper().screensDir();
    // Removes the folder with all it holds, also when ORVEL_SCREENS_DIR names it, so that folder
    // should be kept for one suite's pictures.
    QDir(screens).removeRecursively();
    QDir().mkpath(screens);

    QString failure;
    if (!setup.setUp(failure)) {
        std::fprintf(stderr, "FAIL: test setup: %s\n", qPrintable(failure));
        // tearDown() runs after a failed setUp() too, so an override must cope with objects that
        // were never built.
        setup.tearDown();
        return 1;
    }

    int result = quick_test_main_with_setup(argc, argv, name, sourceDir, &setup);
    // Qt Test's handler is gone with its log: from now on messages are
    // recorded and printed here.
    {
        QMutexLocker lock(&g_mutex);
        g_previous = nullptr;
    }
    qInstallMessageHandler(recordingHandler);
    // Runs before the final count, so warnings raised while tearing down fail the run as well.
    setup.tearDown();

    // Warnings no test took: raised while a document was created before its
    // first test, or while it was destroyed after its last one.
    Helper helper;
    const QStringList left = helper.takeWarnings();
    if (!left.isEmpty()) {
        std::fprintf(stderr, "FAIL: QML warnings outside the tests:\n");
        for (const QString& line : left)
            std::fprintf(stderr, "  %s\n", qPrintable(line));
        // A failing result is kept: 3 stays 3, and only 0 becomes 1.
        if (result == 0)
            result = 1;
    }
    // Back to Qt's default handler, so messages from the application's own destruction are no
    // longer recorded.
    qInstallMessageHandler(nullptr);
    return result;
}

} // namespace FormTest
