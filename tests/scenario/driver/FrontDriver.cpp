/*
 * Drives the running program from its own event loop: bytes from standard input become lines,
 * lines wait in a queue, and one command at a time turns into synthetic Qt events, property reads
 * or QML evaluations on the main window. A command ends by calling the Done callback it was given,
 * and that call writes the answer and lets the next queued line start, so a branch that did not
 * call it would stall the queue. Commands that must wait hand Done to a timer and return. The
 * window is held by a QPointer and looked at again after each such delay, and the time of the last
 * key is shared by key, type and scan, whichever command sent it.
 */
#include "FrontDriver.h"

#include "QmlBase.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeySequence>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Every item under root, depth first in stacking order: a later item is
// drawn over an earlier one (the popups' overlay comes last).
void collectItems(QQuickItem* root, QList<QQuickItem*>& items)
{
    items.append(root);
    QList<QQuickItem*> children = root->childItems();
    // The sort is stable so that siblings of equal z keep their childItems() order, in which a
    // later sibling is painted over an earlier one.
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
    // Opacity is not handed down to a child's own property, as visibility is: a button with
    // opacity 1 in a panel faded to 0 is caught only by climbing the parents.
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0)
            return false;
    }
    return true;
}

// A QObject has no JSON form, so it is answered as text, its class name with its objectName in
// brackets. A null object pointer falls through to the ordinary conversion.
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
    // "500 btnOk" gives 500 and "btnOk". Without a blank, or with a word in front, numeric stays
    // false and the argument is refused; "-5 x" is refused by the sign. Later blanks stay in the
    // rest, which expressions and button texts need.
    ms = blank < 0 ? 0 : argument.left(blank).toInt(&numeric);
    rest = argument.mid(blank + 1);
    return numeric && ms >= 0 && !rest.isEmpty();
}

} // namespace

FrontDriver::FrontDriver(QmlBase& qmlBase, QQuickWindow* window, int answerFd, QObject* parent)
    : QObject(parent), m_qml(qmlBase), m_window(window), m_answerFd(answerFd)
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // The notifier relies on the non-blocking mode set above: readInput() reads until nothing is
    // left, and a blocking descriptor would stop the whole event loop at the last read.
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FrontDriver::readInput);
    // A null window still leaves a working driver: it reads commands and answers each with an
    // error, so the other side is not left waiting.
    answer(m_window ? "ready" : "error the main form is not a Qt Quick window");
}

FrontDriver::~FrontDriver() = default;

// One read may bring several lines or part of one. After "key F5\ncli" the first command is queued
// and "cli" stays in m_input until its end arrives.
void FrontDriver::readInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_input.append(buffer, int(n));
            continue;
        }
        // At end of file the descriptor stays readable, so an enabled notifier would fire over and
        // over. Complete lines read before the end are still queued below.
        if (n == 0) {
            // The test has gone: nobody will ever send "quit".
            m_notifier->setEnabled(false);
            QCoreApplication::quit();
        }
        break; // EAGAIN: all that was there is read
    }
    for (int end = int(m_input.indexOf('\n')); end >= 0; end = int(m_input.indexOf('\n'))) {
        // Decoding is left until the line is complete, since a read may end in the middle of a
        // multi-byte UTF-8 character.
        const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
        m_input.remove(0, end + 1);
        if (!line.isEmpty())
            m_queue.append(line);
    }
    pump();
}

void FrontDriver::pump()
{
    if (m_busy || m_queue.isEmpty())
        return;
    // Set before runLine() because Done may be called before it returns. It also keeps a
    // readInput() that arrives during a nested event loop from starting a second command.
    m_busy = true;
    runLine(m_queue.takeFirst(), [this](const QByteArray& reply) {
        answer(reply);
        m_busy = false;
        // The next command starts from the event loop and not from inside this callback: a long
        // queue does not deepen the stack, and events left by the last command get their turn.
        QTimer::singleShot(0, this, &FrontDriver::pump);
    });
}

void FrontDriver::answer(const QByteArray& line)
{
    QByteArray bytes = line;
    // An answer must stay one line, while an error text from QML or an expression may hold line
    // breaks.
    bytes.replace('\n', ' ');
    bytes.append('\n');
    // A pipe may take fewer bytes than offered, so writing goes on from the first unsent byte. An
    // interrupted write is repeated; another failure drops the rest of the answer.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_answerFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray FrontDriver::memory(bool collectGarbage)
{
    if (collectGarbage)
        m_qml.engine()->collectGarbage();
    // Stays -1 when the status file cannot be read or has no such line, which tells "unknown" from
    // a real figure.
    qint64 residentKb = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                residentKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    // Every arena of the C heap (threads have arenas of their own): the
    // totals at the end of malloc_info's report.
    char* report = nullptr;
    // The stream fills in report and reportSize by the time it is closed, so they are read only
    // after fclose(). The buffer then belongs to the caller, hence the free().
    size_t reportSize = 0;
    qint64 systemBytes = 0;
    qint64 freeBytes = 0;
    if (FILE* out = open_memstream(&report, &reportSize)) {
        malloc_info(0, out);
        fclose(out);
        const QByteArray xml(report, qsizetype(reportSize));
        free(report);
        // Each arena's own section carries elements of the same names; starting after the last
        // closing tag keeps them from being added on top of the process-wide totals.
        const qsizetype totals = xml.lastIndexOf("</heap>");
        static const QRegularExpression total(
            QStringLiteral("<(total|system) type=\"(\\w+)\"(?: count=\"\\d+\")? size=\"(\\d+)\"/>"));
        for (const QRegularExpressionMatch& m : total.globalMatch(QString::fromLatin1(xml.mid(totals)))) {
            const QString kind = m.captured(1) + QLatin1Char(' ') + m.captured(2);
            if (kind == QLatin1String("total fast") || kind == QLatin1String("total rest"))
                freeBytes += m.captured(3).toLongLong();
            else if (kind == QLatin1String("system current") || kind == QLatin1String("total mmap"))
                systemBytes += m.captured(3).toLongLong();
        }
    }
    // With 1048576 bytes from the system, 524288 mapped and 262144 free, HeapKb is 1536,
    // HeapFreeKb 256 and HeapInUseKb 1280. Mapped blocks count wholly as in use.
    const QJsonObject figures{{QStringLiteral("ResidentKb"), double(residentKb)},
                              {QStringLiteral("HeapKb"), double(systemBytes) / 1024},
                              {QStringLiteral("HeapInUseKb"), double(systemBytes - freeBytes) / 1024},
                              {QStringLiteral("HeapFreeKb"), double(freeBytes) / 1024}};
    return "ok " + QJsonDocument(figures).toJson(QJsonDocument::Compact);
}

// Only the first blank separates command and argument, so texts and expressions keep theirs. The
// window is tested before any command is chosen, which is why prop, eval and grab may use it
// without a test of their own.
void FrontDriver::runLine(const QString& line, const Done& done)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
    int ms = 0;
    QString rest;
    if (!m_window)
        done("error no main window");
    else if (command == QLatin1String("key"))
        key(argument, done);
    else if (command == QLatin1String("type"))
        type(argument, 0, done);
    else if (command == QLatin1String("scan"))
        scan(argument, done);
    else if (command == QLatin1String("click"))
        click(argument, done);
    else if (command == QLatin1String("prop"))
        done(prop(argument));
    else if (command == QLatin1String("eval"))
        done(eval(argument));
    else if (command == QLatin1String("grab"))
        done(grab(argument));
    else if (command == QLatin1String("memory"))
        done(memory(argument == QLatin1String("gc")));
    else if (command == QLatin1String("shown")) {
        if (!splitTimeout(argument, ms, rest)) {
            done("error shown needs <ms> <target>");
            return;
        }
        poll(
            ms, [this, rest](QByteArray&) { return findTarget(rest) != nullptr; },
            "error timeout, nothing shown is " + rest.toUtf8(), done);
    } else if (command == QLatin1String("wait")) {
        if (!splitTimeout(argument, ms, rest)) {
            done("error wait needs <ms> <expression>");
            return;
        }
        // An expression that throws ends the wait with its error.
        auto last = std::make_shared<QByteArray>();
        // The time-out text is left empty as a mark: the other replies begin with "ok" or "error",
        // so an empty one can only mean the time ran out. The last value is shared between the two
        // callbacks, so "wait 100 1 > 2" ends as "error timeout, last value false".
        poll(
            ms,
            [this, rest, last](QByteArray& reply) {
                bool truthy = false;
                if (!evaluate(rest, *last, &truthy)) {
                    reply = "error " + *last;
                    return true;
                }
                if (truthy)
                    reply = "ok " + *last;
                return truthy;
            },
            QByteArray(),
            [done, last](const QByteArray& reply) {
                done(reply.isEmpty() ? "error timeout, last value " + *last : reply);
            });
    } else if (command == QLatin1String("quit")) {
        // This only asks the event loop to end and returns, so the answer below is still written.
        QCoreApplication::quit();
        done("ok");
    } else if (command == QLatin1String("post") && !argument.isEmpty()) {
        // Started from the event loop outside the queue: a posted action that
        // waits holds up no later command.
        QTimer::singleShot(0, this, [this, argument] { runLine(argument, [](const QByteArray&) {}); });
        done("ok");
    } else
        done("error unknown command " + command.toUtf8());
}

void FrontDriver::poll(int ms, const std::function<bool(QByteArray&)>& test, const QByteArray& timeoutText,
                       const Done& done)
{
    auto* timer = new QTimer(this);
    // Shared because tick is copied into two connections, which must measure from the same start.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const auto tick = [this, timer, clock, ms, test, timeoutText, done] {
        QByteArray reply = "ok";
        // The window is tested first since the tests passed in use it. The condition is tested
        // before the clock, so 0 ms still gets one look, and a condition that holds at a late tick
        // counts as success.
        if (!m_window)
            reply = "error no main window";
        else if (!test(reply)) {
            if (clock->elapsed() < ms)
                return;
            reply = timeoutText;
        }
        // Stopped before done() so that no further tick answers a second time. The timer is
        // deleted later because this code may be running from its own signal.
        timer->stop();
        timer->deleteLater();
        done(reply);
    };
    connect(timer, &QTimer::timeout, this, tick);
    timer->start(10);
    // The first look comes from the event loop without the 10 ms delay. With the timer as context
    // it is dropped if the timer goes first.
    QTimer::singleShot(0, timer, tick);
}

void FrontDriver::key(const QString& spec, const Done& done)
{
    const QKeySequence sequence = QKeySequence::fromString(spec, QKeySequence::PortableText);
    // An empty spec has count 0 and "Ctrl+K, Ctrl+C" has 2; both are refused before sequence[0] is
    // read.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
        done("error not one key: " + spec.toUtf8());
        return;
    }
    const QKeyCombination combination = sequence[0];
    afterPace([this, combination, done] {
        // The step may run up to keyGapMs after the command was read, and the window can be gone
        // by then.
        if (!m_window) {
            done("error no main window");
            return;
        }
        QTest::keyClick(m_window.data(), combination.key(), combination.keyboardModifiers());
        // Started after the click has been handled, so the gap is counted from the end of that
        // handling.
        m_lastKey.start();
        done("ok");
    });
}

void FrontDriver::afterPace(const std::function<void()>& step)
{
    // The clock is invalid until the first key, which therefore goes at once. With a key 50 ms
    // ago, 130 - 50 = 80 ms are left. The step itself must restart the clock.
    const qint64 left = m_lastKey.isValid() ? keyGapMs - m_lastKey.elapsed() : 0;
    if (left <= 0)
        step();
    else
        QTimer::singleShot(int(left), this, step);
}

// Types the character at from and calls itself for the next; the freshly started clock normally
// sends that call through a timer, so long texts do not nest. An empty text answers "ok" without a
// key.
void FrontDriver::type(const QString& text, int from, const Done& done)
{
    if (from >= text.size()) {
        done("ok");
        return;
    }
    afterPace([this, text, from, done] {
        if (!m_window) {
            done("error no main window");
            return;
        }
        // The char form of keyClick covers printable ASCII only. Other characters, Cyrillic for
        // one, are sent as an unknown key that carries the character as its text.
        const QChar c = text.at(from);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(m_window.data(), char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, m_window.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        m_lastKey.start();
        type(text, from + 1, done);
    });
}

void FrontDriver::scan(const QString& code, const Done& done)
{
    afterPace([this, code, done] {
        if (!m_window) {
            done("error no main window");
            return;
        }
        // Posted together, the keys reach the window one right after
        // another however busy the machine is, as a scanner's burst does.
        for (const QChar c : code + QLatin1Char('\r')) {
            const char ascii = char(c.unicode());
            const Qt::Key key = ascii == '\r' ? Qt::Key_Return : QTest::asciiToKey(ascii);
            // The event queue takes ownership of posted events, so they are not deleted here. A
            // code "48" posts six: press and release of 4, of 8 and of Return.
            QCoreApplication::postEvent(m_window.data(),
                                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(m_window.data(),
                                        new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
        // Delivers the burst now, so that "ok" is answered, and the pace counted, after the window
        // has had the keys.
        QCoreApplication::sendPostedEvents(m_window.data());
        m_lastKey.start();
        done("ok");
    });
}

bool FrontDriver::scrollIntoView(QQuickItem* item)
{
    bool moved = false;
    // Climbs from the innermost list outwards, as a list may itself lie in a scrolled page. Lists
    // are known by class name and read through properties, which also covers types derived from
    // Flickable.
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
        // Aims at the middle of the view, kept within the content. With a view of 400, content of
        // 2000 and a row 40 high at 900, it gives 900 - 180 = 720; a row at 50 would give -130 and
        // is held at 0.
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
    // Walked backwards, so the topmost item comes first. A text match is only remembered, because
    // an item further down whose objectName fits still takes precedence.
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
        // "opened" becomes true once the opening transition is over, so a popup still sliding in
        // is not found yet and "shown" goes on looking.
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()) {
            if (auto* content = object->property("contentItem").value<QQuickItem*>())
                return content;
        }
    }
    return nullptr;
}

void FrontDriver::click(const QString& target, const Done& done)
{
    QQuickItem* item = findTarget(target);
    if (!item) {
        done("error nothing shown is " + target.toUtf8());
        return;
    }
    // During the pause after scrolling the list may destroy the row; the guarded pointer then
    // turns null and the click becomes an error.
    const QPointer<QQuickItem> guarded(item);
    const auto press = [this, guarded, target, done] {
        if (!m_window || !guarded) {
            done("error nothing shown is " + target.toUtf8());
            return;
        }
        // Computed at the press and not before, since scrolling moves the item. An 80 by 30 item
        // at (100, 200) is clicked at (140, 215), and whatever lies on top at that point receives
        // the click.
        const QPoint point = guarded->mapToScene(QPointF(guarded->width() / 2, guarded->height() / 2)).toPoint();
        QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, point);
        done("ok");
    };
    // A moved list is given a frame to lay its rows out.
    if (scrollIntoView(item))
        QTimer::singleShot(50, this, press);
    else
        press();
}

bool FrontDriver::evaluate(const QString& expression, QByteArray& json, bool* truthy)
{
    QQmlContext* context = qmlContext(m_window.data());
    if (!context)
        context = m_qml.rootContext();
    // The window is the scope object, so its own properties can be named without an id.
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
        // A JSON document holds an array or an object, not a bare value, so the value is wrapped
        // in an array and the brackets are cut off: [6.15] becomes 6.15. prop() does the same.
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
    // Exactly two words are needed, so an objectName with a blank in it cannot be asked for here.
    if (parts.size() != 2)
        return "error prop needs <objectName> <property>";
    // Popups are no items: every object under the window is looked at.
    QList<QObject*> found = m_window->findChildren<QObject*>(parts.at(0));
    found += m_window->contentItem()->findChildren<QObject*>(parts.at(0));
    if (found.isEmpty())
        return "error no object is " + parts.at(0).toUtf8();
    // Several objects may share a name, as the rows of a list do. The first one found stands in
    // when none is visible; objects without a "visible" property count as not visible.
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
    // A "var" property can hold a JavaScript value, which is unwrapped to plain data before it is
    // turned into JSON.
    QVariant plain = value;
    if (plain.canConvert<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    const QByteArray json = QJsonDocument(QJsonArray{toJson(plain)}).toJson(QJsonDocument::Compact);
    return "ok " + json.mid(1, json.size() - 2);
}

QByteArray FrontDriver::eval(const QString& expression)
{
    QByteArray json;
    // evaluate() leaves either the value or the error text in json, so only the prefix depends on
    // its result.
    return (evaluate(expression, json) ? "ok " : "error ") + json;
}

QByteArray FrontDriver::grab(const QString& path)
{
    // The picture is rendered and saved before the answer, so the file is there once "ok" is read.
    // Its format follows the suffix of the path.
    const QImage picture = m_window->grabWindow();
    if (picture.isNull() || !picture.save(path))
        return "error cannot save a picture to " + path.toUtf8();
    return "ok";
}
