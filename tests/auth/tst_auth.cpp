/*
 * Puts one Auth object through password hashing, roles, login and logout and the idle lock, and
 * compares its answers, its sgnSetUser signals and the messages it logs with what each data row
 * expects. Every row gets a new log capture and a new Auth, so no user, interval or message
 * carries over. Test users get their digest from that same Auth, so the login tests work with
 * whatever salt is built in, and only the table of known digests depends on one salt. The
 * idle-lock tests run in real time with a one-second interval and need a running event loop.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QtTest>

#include "EventWait.h"
#include "auth/Auth.h"
#include "auth/PasswordHasher.h"
#include "LogCapture.h"

namespace {

// Every Qt message written while a test runs (the module logs through Qt's
// message channels).
std::unique_ptr<LogCapture> g_log;

// Sees only what was logged since init() of the current row. It dereferences g_log, so it may be
// called only between init() and cleanup().
bool logged(const QString& fragment)
{
    return g_log->contains(fragment);
}

// Text that is not a JSON object gives an empty object rather than an error, so a typing slip in a
// literal would look like an empty section.
QJsonObject jsonOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// MD5 of the salt the installations share by default; lets the table of
// known digests skip itself in a build configured with another salt.
const char* const kDefaultSaltMd5 = "576c0835de97059ac7aafdaa5ba1f32c";

// Receives events after the application's filters; counts what arrives.
class EventSink : public QObject
{
public:
    // Grows only in event(), which Qt calls after the application's event filters, so an event
    // stopped by a filter leaves it unchanged.
    int received = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::DeferredDelete)
            ++received;
        // Claims every event as handled without reaching QObject::event(), so deleteLater() would
        // have no effect on a sink; create it on the stack.
        return true;
    }
};

} // namespace

// Qt Test calls each test once per row of its _data function, with init() before and cleanup()
// after every row, even when the row failed.
class TestAuth : public QObject
{
    Q_OBJECT

private:
    // Needs auth to exist, because the stored password is the digest this Auth computes. Roles are
    // added up as bits: 6 is senior cashier (4) plus cashier (2).
    Orvel::User makeUser(const QString& name, int roles, const QString& password)
    {
        Orvel::User user;
        user.Name = name;
        user.RoleFlag = roles;
        user.Password = auth->passwordHash(password);
        return user;
    }

    // Holds the logged-in user and the lock interval, which is why it is replaced for every row
    // rather than reset.
    std::unique_ptr<Auth> auth;

private slots:
    // The capture comes first so that it already exists while Auth is being constructed.
    void init()
    {
        g_log = std::make_unique<LogCapture>();
        auth = std::make_unique<Auth>(qApp);
    }

    // Reverse order of init(): Auth goes while the capture still exists, so anything it logs on
    // destruction has somewhere to go.
    void cleanup()
    {
        auth.reset();
        g_log.reset();
    }

    // The composition of the digest, with a salt of the test's own.
    void digestComposition_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        // The two adjacent literals join into one digest, so no comma or operator may come between
        // them.
        QTest::newRow("digits") << "1234"
                                << "8de0dab55f87102a53b313e21f5c0b06ae397c1da1b1e3455365827ae9b9efa1"
                                   "9e2ac4fb2546456a07f887a011c78a48";
        // Pins the byte encoding as well: the word has 6 characters but 12 bytes in UTF-8, and
        // hashing it in another encoding would give another digest.
        QTest::newRow("cyrillic, UTF-8") << "пароль"
                                         << "c82d3066ea484c98f3804af45c75a93b5e53cf0d96aac1f754f59f38ec0f3d21"
                                            "b9a435727fcc83301a236c494e0f7385";
    }
    // Calls PasswordHasher directly instead of going through Auth, so these rows hold whatever
    // salt the program is built with.
    void digestComposition()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QCOMPARE(PasswordHasher().hash(QStringLiteral("Tst0123456"), password), digest);
    }

    // Digests as every till and the back office store them (default salt).
    void knownDigests_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("1234") << "1234"
                              << "efe390ed7a45f5bd507e8d84a1a6bdcbea1dd1b55dffcab7b8e6a944e165ce8a"
                                 "deee761a13ec908f76ff2722d3474136";
        QTest::newRow("qwerty") << "qwerty"
                                << "d6e2ee69c411ded651bbfae79da20ab6fd1223b9dd76f105ff0444633072f40d"
                                   "87f18e83d6b8530e0f59acbba01bda13";
        QTest::newRow("Кассир1") << "Кассир1"
                                 << "a52dca7b4f1fdb716f779abfe5994a2b59920f0f2e9408a79b299cb9fa9e869a"
                                    "42bc20995c2bc97c7078e80b3a1d2baa";
        QTest::newRow("abc") << "abc"
                             << "dfb3fff495a38191bd8f87194afecb2d4124b68d0d6e17488e6e26a76ee2d041"
                                "9bd1fdd39ebdb2a07f789a40c1aeccb7";
    }
    void knownDigests()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        // QSKIP leaves the function here, so with another salt the checkPassword() cases further
        // down do not run either.
        if (PasswordHasher::md5hex(QString::fromUtf8(ORVEL_PASSWORD_SALT)) != QLatin1String(kDefaultSaltMd5))
            QSKIP("built with a salt other than the shared default");

        const QString computed = auth->passwordHash(password);
        QCOMPARE(computed, digest);
        QCOMPARE(computed.size(), 96);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{96}$")).match(computed).hasMatch());

        Orvel::User user;
        user.Password = digest;
        QVERIFY(auth->checkPassword(user, password));
        QVERIFY(!auth->checkPassword(user, password + QLatin1Char('x')));
        QVERIFY(!auth->checkPassword(user, QString()));
        // Stored digests are compared exactly: upper-case hex never matches.
        user.Password = digest.toUpper();
        QVERIFY(!auth->checkPassword(user, password));
        // A user without a stored digest matches no password, not even "".
        user.Password.clear();
        QVERIFY(!auth->checkPassword(user, QString()));
    }

    // The flag is a sum of bits: 1 administrator, 2 cashier, 4 senior cashier. Bit 8 adds no
    // caption and none of the three rights, so 15 gives the same result as 7. Captions do not
    // follow bit order, since the senior cashier stands before the cashier: 6 gives
    // "СТ.КАССИР,КАССИР".
    void roles_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<bool>("senior");
        QTest::newRow("none") << 0 << "" << false << false << false;
        QTest::newRow("admin") << 1 << "АДМ" << true << false << false;
        QTest::newRow("cashier") << 2 << "КАССИР" << false << true << false;
        QTest::newRow("admin+cashier") << 3 << "АДМ,КАССИР" << true << true << false;
        QTest::newRow("senior") << 4 << "СТ.КАССИР" << false << false << true;
        QTest::newRow("senior+cashier") << 6 << "СТ.КАССИР,КАССИР" << false << true << true;
        QTest::newRow("all three") << 7 << "АДМ,СТ.КАССИР,КАССИР" << true << true << true;
        QTest::newRow("consultant") << 8 << "" << false << false << false;
        QTest::newRow("all four") << 15 << "АДМ,СТ.КАССИР,КАССИР" << true << true << true;
    }
    void roles()
    {
        QFETCH(int, flag);
        QFETCH(QString, caption);
        QFETCH(bool, admin);
        QFETCH(bool, cashier);
        QFETCH(bool, senior);

        // Must exist before setAppUser(), or the signal would be missed.
        QSignalSpy spy(auth.get(), &Auth::sgnSetUser);
        auth->setAppUser(makeUser(QStringLiteral("Анна"), flag, QStringLiteral("1234")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Анна"));
        QCOMPARE(spy.at(0).at(1).toString(), caption);
        QCOMPARE(auth->getTextRoles(), caption);
        // This caption is computed from the flag alone, without a user, and has to match both the
        // signal's second argument and getTextRoles().
        QCOMPARE(ModuleLogin::rolesCaption(flag), caption);
        QCOMPARE(auth->isUserAdministrator(), admin);
        QCOMPARE(auth->isUserCashier(), cashier);
        QCOMPARE(auth->isUserSeniorCashier(), senior);
    }

    // The limit is three characters as typed. Trimming would cut the three blanks to 0 characters
    // and " ab" to 2, and both rows would then be refused.
    void passwordLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one") << "a" << false;
        QTest::newRow("two") << "ab" << false;
        QTest::newRow("three") << "abc" << true;
        QTest::newRow("three blanks, not trimmed") << "   " << true;
        QTest::newRow("blanks around two letters") << " ab" << true;
        QTest::newRow("three cyrillic letters") << "абв" << true;
    }
    void passwordLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const QString refused = QStringLiteral("Длина пароля не может быть менее 3-х символов");

        QString error;
        QCOMPARE(auth->validateNewPassword(password, error), accepted);
        QCOMPARE(error, accepted ? QString() : refused);

        auth->setAppUser(makeUser(QStringLiteral("Иван"), 2, QStringLiteral("old-pass")));
        // An empty result means the password was changed; otherwise the result is the refusal text
        // for the user.
        QCOMPARE(auth->setNewPassword(password), accepted ? QString() : refused);
        // A refused password must change nothing. With "ab" the new password fails and "old-pass"
        // still matches; with "abc" it is the other way round.
        QCOMPARE(auth->checkCurrentPassword(password), accepted);
        QCOMPARE(auth->checkCurrentPassword(QStringLiteral("old-pass")), !accepted);
    }

    // The spy is never cleared, so its counts add up: two logins make 2, lock() makes 3, the next
    // login makes 4, and clearAppUser() adds nothing.
    void userLifecycle()
    {
        QSignalSpy spy(auth.get(), &Auth::sgnSetUser);
        QVERIFY(!auth->isAppUserAuthed());
        QVERIFY(auth->getCashierName().isEmpty());
        QCOMPARE(auth->getAppUser().RoleFlag, 0);

        Orvel::User user = makeUser(QStringLiteral("Пётр"), 2, QStringLiteral("1234"));
        auth->setAppUser(user);
        // Changes only the test's own object. The name check below shows that Auth keeps a copy,
        // not a reference to the caller's user.
        user.Name = QStringLiteral("changed afterwards");
        QVERIFY(auth->isAppUserAuthed());
        QCOMPARE(auth->getCashierName(), QStringLiteral("Пётр"));
        QCOMPARE(auth->getAppUser().Id, user.Id);
        QVERIFY(logged(QStringLiteral("Пётр")));

        // Replacing a user directly announces the new one once.
        auth->setAppUser(makeUser(QStringLiteral("Ольга"), 4, QStringLiteral("1234")));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(auth->getCashierName(), QStringLiteral("Ольга"));

        auth->lock();
        QCOMPARE(spy.count(), 3);
        // A lock is announced through the same signal as a login, with an empty name and an empty
        // caption.
        QCOMPARE(spy.last(), (QList<QVariant>{QString(), QString()}));
        QVERIFY(!auth->isAppUserAuthed());
        QVERIFY(auth->getCashierName().isEmpty());
        QVERIFY(!auth->isUserSeniorCashier());
        QVERIFY(logged(QStringLiteral("lock user")));

        auth->setAppUser(makeUser(QStringLiteral("Ольга"), 4, QStringLiteral("1234")));
        auth->clearAppUser();
        QCOMPARE(spy.count(), 4); // silent
        QVERIFY(!auth->isAppUserAuthed());
        QVERIFY(auth->getCashierName().isEmpty());
    }

    // The QML can set a user only with the right password, or put back a copy
    // of the user already logged in.
    void checkedLogin()
    {
        const QMetaObject* mo = auth->metaObject();
        // indexOfMethod() gives -1 for a method that is no signal, slot or Q_INVOKABLE, which is
        // what keeps QML from calling it. The signature must be in normalized form, without const
        // or &, as a misspelt one gives -1 too and would make this check pass for nothing.
        QCOMPARE(mo->indexOfMethod("setAppUser(Orvel::User)"), -1);
        QCOMPARE(mo->indexOfMethod("passwordHash(QString)"), -1);
        QVERIFY(mo->indexOfMethod("logInAppUser(Orvel::User,QString)") >= 0);

        const QString secret = QStringLiteral("s3cr3t-Пароль");
        const Orvel::User cashier = makeUser(QStringLiteral("Кассир"), 2, secret);
        const Orvel::User admin = makeUser(QStringLiteral("Админ"), 1, QStringLiteral("adm1n"));
        QSignalSpy spy(auth.get(), &Auth::sgnSetUser);

        // Starts as true so that the false seen afterwards must come from the call.
        bool ok = true;
        QVERIFY(QMetaObject::invokeMethod(auth.get(), "logInAppUser", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(Orvel::User, cashier), Q_ARG(QString, QStringLiteral("wrong"))));
        QVERIFY(!ok);
        QVERIFY(!auth->isAppUserAuthed());
        QCOMPARE(spy.count(), 0);

        QVERIFY(auth->logInAppUser(cashier, secret));
        QCOMPARE(auth->getCashierName(), QStringLiteral("Кассир"));
        QCOMPARE(spy.count(), 1);

        // A wrong password for another user leaves the logged-in one as is.
        QVERIFY(!auth->logInAppUser(admin, secret));
        QCOMPARE(auth->getCashierName(), QStringLiteral("Кассир"));
        QVERIFY(!auth->isUserAdministrator());

        // Putting back a saved copy after a password change.
        const Orvel::User saved = auth->getAppUser();
        // Only the user held by Auth gets the new digest; saved keeps the old one. Which password
        // matches therefore tells below which of the two is in place.
        QVERIFY(auth->setNewPassword(QStringLiteral("new-pass")).isEmpty());
        Orvel::User promoted = saved;
        promoted.RoleFlag = 7;
        // The same user with other roles is refused, and so is a different user. The new password
        // still matching afterwards shows that neither attempt replaced anything.
        QVERIFY(!auth->restoreAppUser(promoted));
        QVERIFY(!auth->restoreAppUser(admin));
        QVERIFY(auth->checkCurrentPassword(QStringLiteral("new-pass")));
        QVERIFY(auth->restoreAppUser(saved));
        QVERIFY(auth->checkCurrentPassword(secret));

        auth->lock();
        // A copy can only be put back while its user is logged in, so it cannot be used to undo a
        // lock.
        QVERIFY(!auth->restoreAppUser(saved));
        QVERIFY(!auth->isAppUserAuthed());

        // Covers the failed attempts as well as the successful ones: neither the plain password
        // nor its digest may appear in the log.
        for (const QString& line : g_log->lines())
            QVERIFY2(!line.contains(secret) && !line.contains(cashier.Password), qPrintable(line));
    }

    // Only whole positive numbers count: "10" as text and 2.5 give 0, not 10 or 2. The upper bound
    // 2147483 is the largest number of seconds whose milliseconds, 2147483000, still fit a signed
    // 32-bit integer.
    void autolockConfiguration_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("seconds");
        QTest::newRow("empty section") << "{}" << 0;
        QTest::newRow("key missing") << R"({"Other": 5})" << 0;
        QTest::newRow("zero") << R"({"AutolockTime": 0})" << 0;
        QTest::newRow("negative") << R"({"AutolockTime": -5})" << 0;
        QTest::newRow("text") << R"({"AutolockTime": "10"})" << 0;
        QTest::newRow("fraction") << R"({"AutolockTime": 2.5})" << 0;
        QTest::newRow("thirty") << R"({"AutolockTime": 30})" << 30;
        QTest::newRow("too large, held") << R"({"AutolockTime": 1e12})" << 2147483;
    }
    void autolockConfiguration()
    {
        QFETCH(QString, section);
        QFETCH(int, seconds);
        const QJsonObject json = jsonOf(section.toUtf8().constData());
        // A bad value does not make init() fail or set an error text; it is read as 0.
        QVERIFY(auth->init(json));
        QCOMPARE(auth->getAutolockTime(), seconds);
        // Only an empty section logs the skip. {"Other": 5} is not empty, so it ends at 0 seconds
        // with neither of the two messages.
        QCOMPARE(logged(QStringLiteral("Skip configuration")), json.isEmpty());
        QCOMPARE(logged(QStringLiteral("Configured AutolockTime is %1 s").arg(seconds)), seconds > 0);
        QVERIFY(auth->errorString().isEmpty());
    }

    void autolockLocksIdleUser()
    {
        QVERIFY(auth->init(jsonOf(R"({"AutolockTime": 1})")));
        QSignalSpy spy(auth.get(), &Auth::sgnSetUser);
        auth->setAppUser(makeUser(QStringLiteral("Кассир"), 2, QStringLiteral("1234")));
        QVERIFY(auth->isAppUserAuthed());

        // The wait runs the event loop, without which the lock timer could not fire; 3 s leaves
        // room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isAppUserAuthed(), 3000);
        QVERIFY(logged(QStringLiteral("AutoLock timer - elapsed")));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last(), (QList<QVariant>{QString(), QString()}));

        // Further timeouts without a user do nothing.
        pauseWithEvents(1300);
        // The pause of 1.3 s is longer than one interval, so a further timeout had time to come.
        // The count stays at 2: one login and one lock.
        QCOMPARE(spy.count(), 2);
    }

    void inputDelaysAutolock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("delays");
        QTest::newRow("mouse move") << int(QEvent::MouseMove) << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("touch begin") << int(QEvent::TouchBegin) << true;
        QTest::newRow("touch update") << int(QEvent::TouchUpdate) << true;
        QTest::newRow("key release") << int(QEvent::KeyRelease) << false;
    }
    void inputDelaysAutolock()
    {
        QFETCH(int, kind);
        QFETCH(bool, delays);
        // Static, so that the rows share one touch device instead of registering another each
        // time.
        static QPointingDevice* touchScreen = QTest::createTouchDevice();

        // Builds the event on the stack and delivers it at once through the application's filters.
        // Kinds without a case of their own are built as touch events, so a new non-touch row
        // needs its own case.
        auto send = [&](QObject* target) {
            const QEvent::Type type = QEvent::Type(kind);
            const QPointF at(10, 10);
            switch (type) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress: {
                QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &e);
                break;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                QKeyEvent e(type, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
                QCoreApplication::sendEvent(target, &e);
                break;
            }
            case QEvent::Wheel: {
                // An angle delta of 120 is one notch of an ordinary mouse wheel.
                QWheelEvent e(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(target, &e);
                break;
            }
            default: {
                QTouchEvent e(type, touchScreen, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &e);
                break;
            }
            }
        };

        QVERIFY(auth->init(jsonOf(R"({"AutolockTime": 1})")));
        auth->setAppUser(makeUser(QStringLiteral("Кассир"), 2, QStringLiteral("1234")));
        QElapsedTimer sinceLogin;
        sinceLogin.start();
        EventSink sink;

        // Input every 300 ms for 1.2 s, longer than the 1 s interval.
        QElapsedTimer sinceInput;
        // Collected rather than verified inside the loop, because in the key release row the user
        // is expected to be gone before the loop ends.
        bool stayedLoggedIn = true;
        // Input goes out at about 300, 600, 900 and 1200 ms. A lock counted from the login falls
        // at 1000 ms, so it is the check at 1200 ms that shows whether input moved it.
        for (int i = 0; i < 4; ++i) {
            pauseWithEvents(300);
            stayedLoggedIn = stayedLoggedIn && auth->isAppUserAuthed();
            send(&sink);
            // Restarted after each event, so in the end it measures from the last one.
            sinceInput.start();
        }
        QCOMPARE(sink.received, 4); // the filter never consumes an event

        // The loop has already taken 1.2 s, so the time since login is at least that even when the
        // lock came at 1 s. The 2 s limit below lies between this and the 2.2 s or so of a
        // postponed lock.
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isAppUserAuthed(), 3000);
        if (delays) {
            QVERIFY(stayedLoggedIn);
            // Locked one full interval after the last input.
            QVERIFY2(sinceInput.elapsed() >= 900, qPrintable(QString::number(sinceInput.elapsed())));
        } else {
            // Locked on time as if nothing had happened (input would have
            // pushed the lock past 2.1 s).
            QVERIFY2(sinceLogin.elapsed() < 2000, qPrintable(QString::number(sinceLogin.elapsed())));
        }
    }

    // The checks come at about 350, 700, 1050 and 1400 ms. Without the calls the lock at 1000 ms
    // would fail the third check; after the last call it is due at about 2400 ms.
    void postponeAutolock()
    {
        QVERIFY(auth->init(jsonOf(R"({"AutolockTime": 1})")));
        auth->setAppUser(makeUser(QStringLiteral("Кассир"), 2, QStringLiteral("1234")));
        for (int i = 0; i < 4; ++i) {
            pauseWithEvents(350);
            QVERIFY(auth->isAppUserAuthed());
            auth->postponeAutolock();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isAppUserAuthed(), 3000);
    }
};

// Creates the application object that qApp refers to in init() and that the input events and the
// touch device need; a guiless main would not do.
QTEST_MAIN(TestAuth)
#include "tst_auth.moc"
