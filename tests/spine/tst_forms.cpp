/*
 * Loads the application's QML forms from its resources through QmlBase and checks the windows that
 * come out. Each test builds its own QmlBase, so context names registered in one test do not reach
 * another. The usual path is to register context values, load a form, take lastLoadedObject() and
 * cast it to a window, which also proves that the load worked. Showing and closing go through the
 * event loop, so visibility is polled with QTRY_VERIFY instead of being read once.
 */
#include "MainHelper.h"
#include "QmlBase.h"
#include "TestSupport.h"

#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

class TstForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::resetHome();
        // Qt.labs.settings of the main form writes under these names.
        QCoreApplication::setOrganizationName(QStringLiteral("mirv_by"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvelFront"));
    }

    void splashClosesOnSignal()
    {
        QmlBase qml;
        MainHelper helper;
        // The helper is registered before the load so that the form can resolve main_helper while
        // it is being created.
        qml.registerContext(QStringLiteral("main_helper"), &helper);
        qml.load(QStringLiteral("qrc:/content/forms/FmSplash.qml"));
        auto* window = qobject_cast<QWindow*>(qml.lastLoadedObject());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(715, 286));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);

        emit helper.sgnDoCloseSplash();
        QTRY_VERIFY(!window->isVisible());
    }

    // The last two rows expect the same default text: an empty published string and a name that
    // was never registered must look alike to the user.
    void errorFormText_data()
    {
        QTest::addColumn<bool>("publish");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("shown");
        QTest::newRow("published text") << true << QStringLiteral("Файл конфигурации\n/x/OrvelFront.conf\nне найден")
                                        << QStringLiteral("Файл конфигурации\n/x/OrvelFront.conf\nне найден");
        QTest::newRow("empty text") << true << QString() << QStringLiteral("Ошибка запуска приложения OrvelFront");
        QTest::newRow("not published") << false << QString() << QStringLiteral("Ошибка запуска приложения OrvelFront");
    }

    void errorFormText()
    {
        QFETCH(bool, publish);
        QFETCH(QString, published);
        QFETCH(QString, shown);

        QmlBase qml;
        // Without this call soErrorText does not exist in the QML context at all, which is a
        // different case for the form from an empty string.
        if (publish)
            qml.registerContext(QStringLiteral("soErrorText"), QVariant(published));
        qml.load(QStringLiteral("qrc:/content/forms/FmErrorA.qml"));
        auto* window = qobject_cast<QQuickWindow*>(qml.lastLoadedObject());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->property("errorText").toString(), shown);
        QCOMPARE(window->title(), QStringLiteral("Ошибка"));
        QCOMPARE(window->size(), QSize(800, 300));
        QCOMPARE(window->modality(), Qt::ApplicationModal);
    }

    void errorFormClosesOnKey()
    {
        QmlBase qml;
        qml.registerContext(QStringLiteral("soErrorText"), QVariant(QStringLiteral("x")));
        qml.load(QStringLiteral("qrc:/content/forms/FmErrorA.qml"));
        auto* window = qobject_cast<QQuickWindow*>(qml.lastLoadedObject());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A key event is delivered to the item with active focus, so the test waits for exposure
        // and then for a focus item. A key sent earlier could be lost and the form would stay
        // open.
        QTRY_VERIFY(window->activeFocusItem());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!window->isVisible());
    }

    void mainFormIsAWindow()
    {
        QmlBase qml;
        qml.load(QStringLiteral("qrc:/content/Application.qml"));
        auto* window = qobject_cast<QQuickWindow*>(qml.lastLoadedObject());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
    }

    void failedLoadIsVisible()
    {
        QmlBase qml;
        // The expectation must be set before the load. QtTest also fails the test if no matching
        // warning arrives, so this checks that the failure is reported with the form's name.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NoSuchForm")));
        qml.load(QStringLiteral("qrc:/content/forms/NoSuchForm.qml"));
        QVERIFY(!qml.lastLoadedObject());
    }

    void registerContextReplaces()
    {
        QmlBase qml;
        QObject first;
        QObject second;
        qml.registerContext(QStringLiteral("soThing"), &first);
        qml.registerContext(QStringLiteral("soThing"), &second);
        // Comparing addresses shows that the second registration under the same name took effect;
        // the two lines below repeat the check for the overload that takes a value.
        QCOMPARE(qml.rootContext()->contextProperty(QStringLiteral("soThing")).value<QObject*>(), &second);
        qml.registerContext(QStringLiteral("soErrorText"), QVariant(QStringLiteral("a")));
        qml.registerContext(QStringLiteral("soErrorText"), QVariant(QStringLiteral("b")));
        QCOMPARE(qml.rootContext()->contextProperty(QStringLiteral("soErrorText")).toString(), QStringLiteral("b"));
    }
};

QTEST_MAIN(TstForms)
#include "tst_forms.moc"
