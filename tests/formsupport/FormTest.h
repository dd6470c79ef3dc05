#pragma once

// The form-test harness: Qt Quick Test suites (tst_*.qml files) run with a
// C++ setup that publishes real objects under the root-context names the
// program uses, fails a test on any QML warning or error, and saves a PNG of
// every form a test shows.
//
// A test program is one line of C++ per suite:
//
//     class CashierSetup : public FormTest::Setup { ... bool setUp(QString&) override; };
//     ORVEL_FORM_TEST_MAIN(tst_forms_cashier, CashierSetup)
//
// and is registered with orvel_add_qml_test() (cmake/Orvel.cmake), which
// names the folder of its QML files. The QML side derives every test from
// FormTestCase (import "qrc:/formtest"); see README.md, "Form tests".

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <quicktest.h>

class QQmlEngine;
class QQuickItem;

namespace FormTest {

// Published to every test document as "formTest": the warning record and the
// screen pictures.
class Helper : public QObject
{
    Q_OBJECT

public:
    explicit Helper(QObject* parent = nullptr);

    // Called by FormTestCase before each test function: makes sure the
    // recording handler is the first to see every message.
    Q_INVOKABLE void beginTest(const QString& testName);
    // The warnings and errors recorded since the last call (without those
    // matching an allowed pattern); the record is emptied.
    Q_INVOKABLE QStringList takeWarnings();
    // A warning the running test provokes on purpose (a regular expression);
    // good until the next takeWarnings().
    Q_INVOKABLE void allowWarning(const QString& pattern);

    // Saves a picture of the window that shows item (the whole scene, open
    // popups included) as <screens folder>/<name>.png. Returns the file's
    // path, or an empty text when the picture could not be taken.
    Q_INVOKABLE QString saveScreen(QQuickItem* item, const QString& name);
    Q_INVOKABLE QString screensDir() const;

    // The decimal point of the default locale, so that a test can make sure
    // it really runs under the locale it is meant for.
    Q_INVOKABLE QString localeDecimalPoint() const;

    // Keys for another window than the test's own (keyClick() of a test
    // always goes to the test's window): a key with modifiers, or each
    // character of an ASCII text, pressed and released at once.
    Q_INVOKABLE void keyClickIn(QObject* window, int key, int modifiers = 0);
    Q_INVOKABLE void keyTextIn(QObject* window, const QString& text);
};

// The C++ side of a suite. Derive from it, build the objects the forms need
// in setUp() and publish them; everything published is set on the root
// context of every test document's engine, exactly as the program does with
// QmlBase::registerContext. The setup object itself is published as
// "testSetup", so Q_INVOKABLE members of a derived setup (resets, checks of
// the models' state) are callable from the tests.
class Setup : public QObject
{
    Q_OBJECT

public:
    explicit Setup(QObject* parent = nullptr);
    ~Setup() override;

    // Runs once, after the application object exists and before the first
    // test document is loaded. Return false with a reason to stop the run.
    virtual bool setUp(QString& failure);
    // Runs once after the last test document.
    virtual void tearDown();

    void publish(const QString& name, QObject* object);
    void publish(const QString& name, const QVariant& value);
    // Removes a published name for the documents loaded from now on.
    void unpublish(const QString& name);

    // Changes a name for the document that runs now as well as for the ones
    // loaded later, so that a test can swap a module or take it away in the
    // middle of a document (withdraw: typeof name === "undefined" again).
    Q_INVOKABLE void republish(const QString& name, QObject* object);
    Q_INVOKABLE void withdraw(const QString& name);

public slots:
    // Called by Qt Quick Test for each test document's engine.
    void qmlEngineAvailable(QQmlEngine* engine);

private:
    QList<QPair<QString, QVariant>> m_names;
    QPointer<QQmlEngine> m_engine;
    Helper m_helper;
};

// Runs the suite: creates the application object (with the program's
// identity and Quick Controls style), installs the recording message
// handler, calls setup.setUp(), runs every tst_*.qml file of sourceDir and
// fails the run when a warning was left unclaimed by any test (one during a
// document's creation or destruction, for example).
int run(int argc, char** argv, const char* name, const char* sourceDir, Setup& setup);

} // namespace FormTest

#define ORVEL_FORM_TEST_STRINGIFY_(x) #x
#define ORVEL_FORM_TEST_STRINGIFY(x) ORVEL_FORM_TEST_STRINGIFY_(x)

#define ORVEL_FORM_TEST_MAIN(name, SetupClass)                                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        SetupClass setup;                                                                                              \
        return FormTest::run(argc, argv, ORVEL_FORM_TEST_STRINGIFY(name), QUICK_TEST_SOURCE_DIR, setup);               \
    }
