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
//                          failing that whose "text" property is target
//   eval <expression>      a JavaScript expression in the main window's QML
//                          context (every published name, the window's ids);
//                          answers its value as JSON
//   wait <ms> <expression> evaluates the expression until it is true, for at
//                          most ms milliseconds (events run meanwhile)
//   grab <png path>        a picture of the main window, popups included
//   quit                   ends the event loop (the window's close query is
//                          not asked)
//
// key and type keep a person's pace: at least keyGapMs between two keys, so
// that neither the wedge scanner filter nor the check panel's burst guard
// takes them for a scan. key, type, scan and click answer before they act, once their target was found:
// what they start may wait in a nested event loop (a registration held back
// by the register), and the commands that come meanwhile are still read and
// answered, so a test can look at the program while it waits.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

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
    void readInput();
    void runLine(const QString& line);
    void answer(const QByteArray& line);

    void key(const QString& spec);
    void type(const QString& text);
    void scan(const QString& code);
    void click(const QString& target);
    void shown(const QString& argument);
    void eval(const QString& expression);
    void wait(const QString& argument);
    void grab(const QString& path);

    // The value of expression, as JSON text in `json`; false with the error
    // text in `json` when it threw or did not parse.
    // Waits until keyGapMs have passed since the previous key.
    void keepPace();
    bool evaluate(const QString& expression, QByteArray& json, bool* truthy = nullptr);
    QQuickItem* findTarget(const QString& target) const;

    QmlBase& m_qml;
    QPointer<QQuickWindow> m_window;
    int m_answerFd;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_input;
    QElapsedTimer m_lastKey;
};
