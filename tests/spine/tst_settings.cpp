/*
 * Checks how the settings file is located, read and split into named sections. A data row puts a
 * file, a folder or nothing at the expected path, then a new SettingsManager is asked for a
 * section before and after load(), so the result, the error text and the stored data are checked
 * together. Expected reasons for failures are taken from Qt at run time, by provoking the same
 * error outside SettingsManager. The home is reset before each test and row, so no row meets what
 * an earlier one left at that path.
 */
#include "SettingsManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtTest>

class TstSettings : public QObject
{
    Q_OBJECT

private:
    // Spelled out here instead of asking SettingsManager, so a wrong path in the code under test
    // makes load() miss the fixture.
    static QString confPath() { return TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront/OrvelFront.conf"); }

    // Returns Qt's own words for the parse error in these bytes, so the rows don't depend on the
    // wording of the installed Qt. It is meant for bad input: valid JSON also yields a text, the
    // one for no error.
    static QString parseErrorOf(const QByteArray& bytes)
    {
        QJsonParseError e;
        QJsonDocument::fromJson(bytes, &e);
        return e.errorString();
    }

private slots:
    void init() { TestSupport::resetHome(); }

    void workFolderPath()
    {
        const QString expected = QDir(TestSupport::machineDataDir()).absolutePath() + QStringLiteral("/.OrvelFront/");
        QCOMPARE(dataFolderPath(QStringLiteral(".OrvelFront")), expected);
        QCOMPARE(SettingsManager::filePath(), expected + QStringLiteral("OrvelFront.conf"));
    }

    void load_data()
    {
        QTest::addColumn<QString>("kind"); // "file", "missing", "folder"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // %1 = path, %2 = reason
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QJsonObject>("storage");

        const QJsonObject none;
        // Opening a directory as a file fails, and the text left in errorString() is what the
        // "unreadable" row expects for a folder standing at the settings path.
        QFile dirAsFile(QDir::tempPath());
        dirAsFile.open(QIODevice::ReadOnly | QIODevice::Text);
        const QString folderReason = dirAsFile.errorString();

        QTest::newRow("missing") << "missing" << QByteArray() << false
                                 << QStringLiteral("Файл конфигурации\n%1\nне найден") << QString() << none;
        QTest::newRow("unreadable") << "folder" << QByteArray() << false
                                    << QStringLiteral("Ошибка чтения файла\n%1\n%2") << folderReason << none;
        QTest::newRow("empty") << "file" << QByteArray() << false << QStringLiteral("Ошибка разбора файла\n%1\n%2")
                               << parseErrorOf("") << none;
        QTest::newRow("open brace") << "file" << QByteArray("{") << false
                                    << QStringLiteral("Ошибка разбора файла\n%1\n%2") << parseErrorOf("{") << none;
        QTest::newRow("array root") << "file" << QByteArray("[1]") << true << QString() << QString() << none;
        QTest::newRow("empty object") << "file" << QByteArray("{}") << true << QString() << QString() << none;
        QTest::newRow("exact section") << "file" << QByteArray("{\"Storage\": {\"Url\": \"ws://h:1\"}}") << true
                                       << QString() << QString() << QJsonObject{{"Url", "ws://h:1"}};
        // Section names are matched by exact case. The file still loads without an error, but
        // "storage" does not answer for "Storage".
        QTest::newRow("other letter case")
            << "file" << QByteArray("{\"storage\": {\"Url\": \"ws://h:1\"}}") << true << QString() << QString() << none;
        QTest::newRow("section not an object")
            << "file" << QByteArray("{\"Storage\": [1, 2]}") << true << QString() << QString() << none;
    }

    void load()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, reason);
        QFETCH(QJsonObject, storage);

        const QString path = confPath();
        if (kind == QLatin1String("file"))
            QVERIFY(TestSupport::writeFile(path, content));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));

        SettingsManager settings;
        // Asking before load() must give an empty object.
        QCOMPARE(settings.section(QStringLiteral("Storage")), QJsonObject());
        QCOMPARE(settings.load(), ok);
        if (ok) {
            QVERIFY(settings.errorString().isEmpty());
        } else {
            // The "missing" row has one placeholder and a null reason. The other failures fill %1
            // and %2 in a single arg() call, so a percent sequence inside the path is not replaced
            // by the reason.
            const QString expected = reason.isNull() ? error.arg(path) : error.arg(path, reason);
            QCOMPARE(settings.errorString(), expected);
        }
        QCOMPARE(settings.section(QStringLiteral("Storage")), storage);
        QCOMPARE(settings.section(QStringLiteral("OrvelPK")), QJsonObject());
    }

    void sectionsAreHandedWhole()
    {
        const QByteArray text = "{\"Storage\": {\"Url\": \"ws://127.0.0.1:9000\", \"Nested\": {\"a\": [1, 2]}},"
                                " \"OrvelPK\": {\"Port\": 5000}, \"Unknown\": {\"x\": 1},"
                                " \"Application\": {\"Name\": \"Касса 1\"}}";
        QVERIFY(TestSupport::writeFile(confPath(), text));
        SettingsManager settings;
        QVERIFY(settings.load());
        // The same bytes parsed directly give the expected sections, nested objects and arrays
        // included.
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        for (const QString& name :
             {QStringLiteral("Storage"), QStringLiteral("OrvelPK"), QStringLiteral("Application")})
            QCOMPARE(settings.section(name), root.value(name).toObject());
        // Compared with a literal, so the Cyrillic text is proved independently of the parse
        // above.
        QCOMPARE(settings.section(QStringLiteral("Application")).value("Name").toString(), QStringLiteral("Касса 1"));
    }
};

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
