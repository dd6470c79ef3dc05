#include "FrontDriver.h"

#include "QmlBase.h"

#include <QCoreApplication>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeySequence>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every item under root, depth first in stacking order: a later item is
// drawn over an earlier one (the popups' overlay comes last).
void collectItems(QQuickItem* root, QList<QQuickItem*>& items)
{
    items.append(root);
    QList<QQuickItem*> children = root->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        collectItems(child, items);
}

// Shown on the screen: visible all the way up, not fully transparent, with
// a size.
bool isShown(const QQuickItem* item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0)
            return false;
    }
    return true;
}

QJsonValue toJson(const QVariant& value)
{
    if (auto* object = value.value<QObject*>()) {
        const QString name = object->objectName();
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(object->metaObject()->className()), name);
    }
    return QJsonValue::fromVariant(value);
}

// "<ms> <rest>": the number and the rest; false when it is not so.
bool splitTimeout(const QString& argument, int& ms, QString& rest)
{
    const qsizetype blank = argument.indexOf(QLatin1Char(' '));
    bool numeric = false;
    ms = blank < 0 ? 0 : argument.left(blank).toInt(&numeric);
    rest = argument.mid(blank + 1);
    return numeric && ms >= 0 && !rest.isEmpty();
}

} // namespace

FrontDriver::FrontDriver(QmlBase& qmlBase, QQuickWindow* window, int answerFd, QObject* parent)
    : QObject(parent), m_qml(qmlBase), m_window(window), m_answerFd(answerFd)
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FrontDriver::readInput);
    answer(m_window ? "ready" : "error the main form is not a Qt Quick window");
}

FrontDriver::~FrontDriver() = default;

void FrontDriver::readInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_input.append(buffer, int(n));
            continue;
        }
        if (n == 0) {
            // The test has gone: nobody will ever send "quit".
            m_notifier->setEnabled(false);
            QCoreApplication::quit();
        }
        break; // EAGAIN: all that was there is read
    }
    // A command may run a nested event loop, in which this is called again:
    // each line is taken off the buffer before it runs.
    for (int end = int(m_input.indexOf('\n')); end >= 0; end = int(m_input.indexOf('\n'))) {
        const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
        m_input.remove(0, end + 1);
        if (!line.isEmpty())
            answer(runLine(line));
    }
}

void FrontDriver::answer(const QByteArray& line)
{
    QByteArray bytes = line;
    bytes.replace('\n', ' ');
    bytes.append('\n');
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_answerFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray FrontDriver::runLine(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
    if (!m_window)
        return "error no main window";
    if (command == QLatin1String("key"))
        return key(argument);
    if (command == QLatin1String("type"))
        return type(argument);
    if (command == QLatin1String("scan"))
        return scan(argument);
    if (command == QLatin1String("click"))
        return click(argument);
    if (command == QLatin1String("shown"))
        return shown(argument);
    if (command == QLatin1String("prop"))
        return prop(argument);
    if (command == QLatin1String("eval"))
        return eval(argument);
    if (command == QLatin1String("wait"))
        return wait(argument);
    if (command == QLatin1String("grab"))
        return grab(argument);
    if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
        return "ok";
    }
    if (command == QLatin1String("post") && !argument.isEmpty()) {
        QTimer::singleShot(0, this, [this, argument] { runLine(argument); });
        return "ok";
    }
    return "error unknown command " + command.toUtf8();
}

QByteArray FrontDriver::key(const QString& spec)
{
    const QKeySequence sequence = QKeySequence::fromString(spec, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return "error not one key: " + spec.toUtf8();
    keepPace();
    if (!m_window)
        return "error no main window";
    QTest::keyClick(m_window.data(), sequence[0].key(), sequence[0].keyboardModifiers());
    m_lastKey.start();
    return "ok";
}

void FrontDriver::keepPace()
{
    if (m_lastKey.isValid() && m_lastKey.elapsed() < keyGapMs)
        QTest::qWait(int(keyGapMs - m_lastKey.elapsed()));
}

QByteArray FrontDriver::type(const QString& text)
{
    for (const QChar c : text) {
        keepPace();
        if (!m_window)
            return "error no main window";
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(m_window.data(), char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, m_window.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        m_lastKey.start();
    }
    return "ok";
}

QByteArray FrontDriver::scan(const QString& code)
{
    keepPace();
    if (!m_window)
        return "error no main window";
    // Posted together, the keys reach the window one right after another
    // however busy the machine is, as a scanner's burst does.
    for (const QChar c : code + QLatin1Char('\r')) {
        const char ascii = char(c.unicode());
        const Qt::Key key = ascii == '\r' ? Qt::Key_Return : QTest::asciiToKey(ascii);
        QCoreApplication::postEvent(m_window.data(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(m_window.data(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
    QCoreApplication::sendPostedEvents(m_window.data());
    m_lastKey.start();
    return "ok";
}

bool FrontDriver::scrollIntoView(QQuickItem* item)
{
    bool moved = false;
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        // The item's rows in the list's content, and the part shown.
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const double top = p->property("contentY").toDouble();
        const double height = p->height();
        if (rect.top() >= top && rect.bottom() <= top + height)
            continue;
        const double most = qMax(0.0, p->property("contentHeight").toDouble() - height);
        const double wanted = qBound(0.0, rect.top() - (height - rect.height()) / 2, most);
        p->setProperty("contentY", p->property("originY").toDouble() + wanted);
        moved = true;
    }
    return moved;
}

QQuickItem* FrontDriver::findTarget(const QString& target) const
{
    QList<QQuickItem*> items;
    collectItems(m_window->contentItem(), items);
    QQuickItem* byText = nullptr;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QQuickItem* item = *it;
        if (!isShown(item))
            continue;
        if (item->objectName() == target)
            return item;
        if (!byText && item->property("text").toString() == target)
            byText = item;
    }
    if (byText)
        return byText;
    // A popup is no item: an open one with that objectName stands for its
    // content.
    QList<QObject*> objects = m_window->findChildren<QObject*>(target);
    objects += m_window->contentItem()->findChildren<QObject*>(target);
    for (QObject* object : std::as_const(objects)) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()) {
            if (auto* content = object->property("contentItem").value<QQuickItem*>())
                return content;
        }
    }
    return nullptr;
}

QByteArray FrontDriver::click(const QString& target)
{
    QQuickItem* item = findTarget(target);
    if (!item)
        return "error nothing shown is " + target.toUtf8();
    if (scrollIntoView(item))
        QTest::qWait(50); // one frame for the moved list
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, point);
    return "ok";
}

QByteArray FrontDriver::shown(const QString& argument)
{
    int ms = 0;
    QString target;
    if (!splitTimeout(argument, ms, target))
        return "error shown needs <ms> <target>";
    if (QTest::qWaitFor([&] { return !m_window || findTarget(target) != nullptr; }, ms) && m_window)
        return "ok";
    return "error timeout, nothing shown is " + target.toUtf8();
}

bool FrontDriver::evaluate(const QString& expression, QByteArray& json, bool* truthy)
{
    QQmlContext* context = qmlContext(m_window.data());
    if (!context)
        context = m_qml.rootContext();
    QQmlExpression qmlExpression(context, m_window.data(), expression);
    bool undefined = false;
    const QVariant value = qmlExpression.evaluate(&undefined);
    if (qmlExpression.hasError()) {
        json = qmlExpression.error().toString().toUtf8();
        return false;
    }
    const QJsonValue jsonValue = undefined ? QJsonValue(QJsonValue::Undefined) : toJson(value);
    if (jsonValue.isUndefined())
        json = "undefined";
    else {
        json = QJsonDocument(QJsonArray{jsonValue}).toJson(QJsonDocument::Compact);
        json = json.mid(1, json.size() - 2);
    }
    // JavaScript's truth: false, 0, "", null and undefined are false.
    if (truthy) {
        *truthy = !undefined && value.isValid() && !value.isNull() && !(jsonValue.isBool() && !jsonValue.toBool()) &&
                  !(jsonValue.isDouble() && jsonValue.toDouble() == 0) &&
                  !(jsonValue.isString() && jsonValue.toString().isEmpty());
    }
    return true;
}

QByteArray FrontDriver::prop(const QString& argument)
{
    const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return "error prop needs <objectName> <property>";
    // Popups are no items: every object under the window is looked at.
    QList<QObject*> found = m_window->findChildren<QObject*>(parts.at(0));
    found += m_window->contentItem()->findChildren<QObject*>(parts.at(0));
    if (found.isEmpty())
        return "error no object is " + parts.at(0).toUtf8();
    QObject* object = found.first();
    for (QObject* candidate : std::as_const(found)) {
        if (candidate->property("visible").toBool()) {
            object = candidate;
            break;
        }
    }
    const QVariant value = object->property(parts.at(1).toUtf8().constData());
    if (!value.isValid())
        return "error " + parts.at(0).toUtf8() + " has no property " + parts.at(1).toUtf8();
    QVariant plain = value;
    if (plain.canConvert<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    const QByteArray json = QJsonDocument(QJsonArray{toJson(plain)}).toJson(QJsonDocument::Compact);
    return "ok " + json.mid(1, json.size() - 2);
}

QByteArray FrontDriver::eval(const QString& expression)
{
    QByteArray json;
    return (evaluate(expression, json) ? "ok " : "error ") + json;
}

QByteArray FrontDriver::wait(const QString& argument)
{
    int ms = 0;
    QString expression;
    if (!splitTimeout(argument, ms, expression))
        return "error wait needs <ms> <expression>";
    QByteArray json;
    bool truthy = false;
    bool failed = false;
    const bool ended = QTest::qWaitFor(
        [&] {
            if (!m_window)
                return true;
            failed = !evaluate(expression, json, &truthy);
            return failed || truthy; // an error ends the wait
        },
        ms);
    if (!m_window)
        return "error no main window";
    if (failed)
        return "error " + json;
    return (ended && truthy ? "ok " : "error timeout, last value ") + json;
}

QByteArray FrontDriver::grab(const QString& path)
{
    const QImage picture = m_window->grabWindow();
    if (picture.isNull() || !picture.save(path))
        return "error cannot save a picture to " + path.toUtf8();
    return "ok";
}
