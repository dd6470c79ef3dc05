#pragma once

// The line-command driver of orvel-front-driven: the whole OrvelFront start
// with a hook that reads commands on standard input, one a line, and answers
// each on standard output with one line, "ok" or "ok <JSON>" on success and
// "error <text>" otherwise:
//
//   key <sequence>         a key press and release on the main window, as
//                          QKeySequence writes it ("F5", "Ctrl+Return",
//                          "Escape", "Delete")
//   type <text>            the characters of text typed one by one
//   scan <code>            the code typed as a keyboard-wedge scanner types
//                          it: a fast burst of keys ended by Return
//   shown <ms> <target>    waits until an item as click finds it is shown
//   click <target>         a left click in the middle of the topmost
//                          visible item whose objectName is target, or
//                          failing that whose "text" property is target,
//                          or the content of the open popup of that name;
//                          a list that holds it is scrolled to it first
//   prop <objectName> <property>
//                          a property of the object with that objectName
//                          (an item or a popup; a visible one first), as JSON
//   eval <expression>      a JavaScript expression in the main window's QML
//                          context (every published name, the window's ids);
//                          answers its value as JSON
//   wait <ms> <expression> evaluates the expression until it is true, for at
//                          most ms milliseconds (events run meanwhile)
//   grab <png path>        a picture of the main window, popups included
//   memory [gc]            the process's resident memory and its C heap (all
//                          arenas): taken from the system, in use, and free
//                          in it, in kilobytes, as JSON ({"ResidentKb",
//                          "HeapKb", "HeapInUseKb", "HeapFreeKb"}); with gc,
//                          after the QML engine's garbage collection
//   quit                   ends the event loop (the window's close query is
//                          not asked)
//   post <command>         answers "ok" at once and runs the command from the
//                          event loop, its answer dropped: for a key or a
//                          click whose action waits (a registration that the
//                          register holds back)
//
// Every other command answers once it is done, and the commands run one
// after another in the order they came. The driver never waits in an event
// loop of its own: wait, shown and the pauses between keys are looked after
// from the program's event loop, so that they never hold up a wait of the
// program (a data-store reply) that happens to run at the time.
//
// key, type and scan keep a person's pace: at least keyGapMs between two
// keys (a scan's own keys excepted), so that neither the wedge scanner
// filter nor the check panel's burst guard takes typed keys for a scan.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;
class QSocketNotifier;
class QmlBase;

class FrontDriver : public QObject
{
    Q_OBJECT

public:
    static constexpr int keyGapMs = 130;

    // Answers go to answerFd (the process's standard output, which the
    // program's own prints do not reach); "ready" is the first line.
    FrontDriver(QmlBase& qmlBase, QQuickWindow* window, int answerFd, QObject* parent = nullptr);
    ~FrontDriver() override;

private:
    // Gives a command's answer once it is done (at once, or later from the
    // event loop).
    using Done = std::function<void(const QByteArray&)>;

    void readInput();
    // Runs the next queued command once the one before has answered.
    void pump();
    void runLine(const QString& line, const Done& done);
    void answer(const QByteArray& line);

    void key(const QString& spec, const Done& done);
    void type(const QString& text, int from, const Done& done);
    void scan(const QString& code, const Done& done);
    void click(const QString& target, const Done& done);
    QByteArray prop(const QString& argument);
    QByteArray eval(const QString& expression);
    QByteArray grab(const QString& path);
    QByteArray memory(bool collectGarbage);
    // Answers once test() gives true (or an answer of its own), or with the
    // time-out text after ms; looked at every few milliseconds from the
    // event loop.
    void poll(int ms, const std::function<bool(QByteArray&)>& test, const QByteArray& timeoutText, const Done& done);

    // Runs step once keyGapMs have passed since the previous key.
    void afterPace(const std::function<void()>& step);
    // The value of expression, as JSON text in `json`; false with the error
    // text in `json` when it threw or did not parse.
    bool evaluate(const QString& expression, QByteArray& json, bool* truthy = nullptr);
    QQuickItem* findTarget(const QString& target) const;
    // Scrolls every list that holds item so that item is in its shown part,
    // as a person swipes a list before touching a row; true when a list moved.
    bool scrollIntoView(QQuickItem* item);

    QmlBase& m_qml;
    QPointer<QQuickWindow> m_window;
    int m_answerFd;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_input;
    QStringList m_queue; // commands read and not started yet
    bool m_busy = false; // a command runs and has not answered
    QElapsedTimer m_lastKey;
};
