// The customer window model: the section "CustomerDisplay" read into its
// geometry, fonts, colours, margins and pictures; its roles; the splash
// pictures handed out in turn; and its rows, the last lines of the check
// model's check, reloaded as the window does after every change of the check.

#include <memory>

#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include "FakeDevices.h"
#include "FakeFiscal.h"
#include "FakeLogin.h"
#include "FakeStorage.h"
#include "ModelCheck.h"
#include "ModelCustomerDisplay.h"
#include "ModelFiscal.h"

namespace {

// The Id is built from the name, so goods("A", 10) gets "g-A", and goods with different names
// differ in Id as well.
Orvel::Goods goods(const QString& name, double price)
{
    return Orvel::Goods(QJsonObject{{"Id", "g-" + name}, {"Name", name}, {"Price", price}, {"VATrate", 20}});
}

// Row fields as "number name price x quantity discount total".
QStringList rowsOf(const ModelCustomerDisplay& m)
{
    // Reads the rows through index() and data() with the role numbers that roles() pins down.
    // Doubles are printed in the short form, so 10.0 becomes "10" and 8.5 stays "8.5"; the
    // expected texts below rely on that.
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
        const QModelIndex idx = m.index(i);
        out.append(QStringLiteral("%1 %2 %3x%4 %5 %6")
                       .arg(m.data(idx, 0).toInt())
                       .arg(m.data(idx, 1).toString())
                       .arg(m.data(idx, 2).toDouble())
                       .arg(m.data(idx, 3).toDouble())
                       .arg(m.data(idx, 4).toDouble())
                       .arg(m.data(idx, 5).toDouble()));
    }
    return out;
}

// The smallest section that makes the model initialized. "WindowHeigth" must stay spelled this
// way, because it is the key the model reads: with "WindowHeight" the height stays 0, as a row of
// settings_data() shows.
const QJsonObject geometry{{"WindowLeft", 1920}, {"WindowTop", 0}, {"WindowWidth", 800}, {"WindowHeigth", 600}};

// The geometry is inserted last, so it replaces keys of the same name in the section. The argument
// is a copy, and the caller's object stays as it was.
QJsonObject withGeometry(QJsonObject section)
{
    for (auto it = geometry.begin(); it != geometry.end(); ++it)
        section.insert(it.key(), it.value());
    return section;
}

} // namespace

// Builds a real check model on fake storage, login and fiscal device for each test row, then looks
// at a customer model created over that check. The customer models live on the stack of the test,
// so they are gone before cleanup() destroys the check.
class TstCustomerDisplay : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeStorage> storage;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<FakeFiscal> fiscal;
    std::unique_ptr<ModelFiscal> fm;
    std::unique_ptr<ModelCheck> check;

private slots:
    void init()
    {
        storage = std::make_unique<FakeStorage>();
        login = std::make_unique<FakeLogin>();
        login->logIn(Orvel::User(QJsonObject{{"Name", "Петров Сергей"}, {"RoleFlag", 6}}));
        fiscal = std::make_unique<FakeFiscal>();
        // The models receive plain pointers, so the fakes must exist first: the fiscal model needs
        // three of them, and the check needs the fiscal model.
        fm = std::make_unique<ModelFiscal>(fiscal.get(), login.get(), storage.get());
        check = std::make_unique<ModelCheck>(QJsonObject(), storage.get(), login.get(), fm.get(), nullptr);
    }

    // Destroys in the reverse order of init(). Without this the next init() would replace the
    // storage first, while the old check and fiscal model that were handed its pointer were still
    // alive.
    void cleanup()
    {
        check.reset();
        fm.reset();
        fiscal.reset();
        login.reset();
        storage.reset();
    }

    void settings_data()
    {
        // The values are compared as one text of twelve fields joined by spaces. An empty colour
        // leaves two spaces side by side, so the double spaces in the expected texts matter.
        QTest::addColumn<QJsonObject>("section");
        QTest::addColumn<bool>("initialized");
        // left top width height totalFont totalColor listFont listColor leftField rightField topField maxLines
        QTest::addColumn<QString>("values");

        QTest::newRow("no section") << QJsonObject() << false << "0 0 0 0 0  0  0 0 0 0";
        // The width is read, but the height stays 0, so the section does not count as initialized.
        // The font size 40 is then not taken either, and no defaults are filled in.
        QTest::newRow("the height key spelled the usual way")
            << QJsonObject{{"WindowWidth", 800}, {"WindowHeight", 600}, {"TotalFontSize", 40}} << false
            << "0 0 800 0 0  0  0 0 0 0";
        // Left 5 and height 600 are kept although the width is missing, while the list colour is
        // not: the geometry is read before the model decides whether to go on.
        QTest::newRow("no width") << QJsonObject{{"WindowLeft", 5}, {"WindowHeigth", 600}, {"ListColor", "green"}}
                                  << false << "5 0 0 600 0  0  0 0 0 0";
        QTest::newRow("geometry only: the defaults") << geometry << true << "1920 0 800 600 30 blue 25 red 0 20 50 10";
        // The last four numbers are left, right, top and line count, hence "300 7 12 4", although
        // the section names TopField before RightField.
        QTest::newRow("every key") << withGeometry({{"TotalFontSize", 44},
                                                    {"TotalColor", "#003366"},
                                                    {"ListFontSize", 18},
                                                    {"ListColor", "black"},
                                                    {"MaxLinesCount", 4},
                                                    {"LeftField", 300},
                                                    {"TopField", 12},
                                                    {"RightField", 7}})
                                   << true << "1920 0 800 600 44 #003366 18 black 300 7 12 4";
        // Nothing is converted: the text "44" is no number, 5 is no colour text, 2.5 is not a
        // whole number and true is no margin. Each falls back to its own default, as if its key
        // were absent.
        QTest::newRow("values of the wrong type take the defaults")
            << withGeometry({{"TotalFontSize", "44"}, {"TotalColor", 5}, {"MaxLinesCount", 2.5}, {"TopField", true}})
            << true << "1920 0 800 600 30 blue 25 red 0 20 50 10";
    }

    void settings()
    {
        QFETCH(QJsonObject, section);
        QFETCH(bool, initialized);
        QFETCH(QString, values);
        ModelCustomerDisplay m(section, check.get());
        QCOMPARE(m.isInitialized(), initialized);
        const QString got = QStringList{QString::number(m.getLeft()),          QString::number(m.getTop()),
                                        QString::number(m.getWidth()),         QString::number(m.getHeight()),
                                        QString::number(m.getTotalFontSize()), m.getTotalColor(),
                                        QString::number(m.getListFontSize()),  m.getListColor(),
                                        QString::number(m.getLeftField()),     QString::number(m.getRightField()),
                                        QString::number(m.getTopField()),      QString::number(m.getMaxLinesCount())}
                                .join(' ');
        QCOMPARE(got, values);
    }

    void roles()
    {
        ModelCustomerDisplay m(geometry, check.get());
        const QHash<int, QByteArray> names = m.roleNames();
        QCOMPARE(names,
                 (QHash<int, QByteArray>{
                     {0, "number"}, {1, "name"}, {2, "price"}, {3, "quantity"}, {4, "discount"}, {5, "totalSum"}}));
        check->sltAddGoods(goods("Молоко", 2.35), 2);
        m.loadData();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.rowCount(m.index(0)), 1); // whatever the parent
        // A role on either side of 0 to 5, or a row past the last one, gives an invalid value
        // rather than an empty text or 0.
        QVERIFY(!m.data(m.index(0), 6).isValid());
        QVERIFY(!m.data(m.index(0), -1).isValid());
        QVERIFY(!m.data(m.index(1), 0).isValid());
        QCOMPARE(m.data(m.index(0, 0), 1).toString(), QStringLiteral("Молоко"));
    }

    // The rows follow the check as the window reloads them on every
    // sgnCheckUpdated: the last "MaxLinesCount" lines, numbered by their
    // place in the check, with surcharge minus discount.
    void rowsFollowTheCheck()
    {
        ModelCustomerDisplay m(withGeometry({{"MaxLinesCount", 3}}), check.get());
        // The test makes the connection that the window would make. Both objects live in one
        // thread, so loadData() has finished by the time a call that changes the check returns.
        connect(check.get(), &ModelCheck::sgnCheckUpdated, &m, &ModelCustomerDisplay::loadData);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);

        m.loadData();
        QCOMPARE(m.rowCount(), 0); // no check yet

        for (const char* name : {"A", "B", "C", "D", "E"})
            check->sltAddGoods(goods(QString::fromLatin1(name), 10), 1);
        // Five lines with a limit of 3 leave out the first two, so the first row shown is C with
        // its check number 3, not 1.
        QCOMPARE(rowsOf(m), (QStringList{"3 C 10x1 0 10", "4 D 10x1 0 10", "5 E 10x1 0 10"}));

        check->setCurrentIndex(3);
        check->setDiscountSumToCheckLine(1.5);
        check->setCurrentIndex(4);
        check->setDiscountSumToCheckLine(-2);
        check->setQuantityOfGoods(2, 3);
        QCOMPARE(rowsOf(m), (QStringList{"3 C 10x3 0 30", "4 D 10x1 -1.5 8.5", "5 E 10x1 2 12"}));

        // Without A four lines remain. B, now number 1, is still cut off by the limit, and the
        // numbers of the other three move down by one.
        check->removeGoodsByIndex(0);
        QCOMPARE(rowsOf(m), (QStringList{"2 C 10x3 0 30", "3 D 10x1 -1.5 8.5", "4 E 10x1 2 12"}));

        // Paid: the closed check stays on the screen; the next goods start over.
        QVERIFY(check->doPayment(check->getTotalValue(), 0, 0, 0, true, false));
        QCOMPARE(m.rowCount(), 3);
        // Goods added after the payment open a new check, so F gets number 1 and the three paid
        // lines disappear: 1.25 x 2 = 2.5.
        check->sltAddGoods(goods("F", 1.25), 2);
        QCOMPARE(rowsOf(m), (QStringList{"1 F 1.25x2 0 2.5"}));

        // Cleared: no lines.
        check->resetCheck();
        QCOMPARE(m.rowCount(), 0);
        // A lower bound instead of an exact count. The first load, five additions, two discounts,
        // a quantity change and a removal make ten before the payment.
        QVERIFY(reset.size() >= 10);
    }

    // The rows are copies: a change of the check shows only after the next
    // loadData.
    void rowsChangeOnlyOnLoad()
    {
        // The signal is left unconnected here, so the explicit loadData() calls are what refreshes
        // the rows.
        ModelCustomerDisplay m(geometry, check.get());
        check->sltAddGoods(goods("A", 3), 1);
        m.loadData();
        check->sltAddGoods(goods("B", 4), 1);
        QCOMPARE(rowsOf(m), (QStringList{"1 A 3x1 0 3"}));
        m.loadData();
        QCOMPARE(m.rowCount(), 2);
    }

    void uninitializedShowsNoLines()
    {
        // The height is missing, so the model stays uninitialized and loadData() yields no rows,
        // though the check has a line and the section sets a limit of 5.
        ModelCustomerDisplay m(QJsonObject{{"WindowWidth", 800}, {"MaxLinesCount", 5}}, check.get());
        check->sltAddGoods(goods("A", 3), 1);
        m.loadData();
        QCOMPARE(m.rowCount(), 0);
    }

    void splashPictures_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("paths"); // of successive calls
        QTest::newRow("three, in turn and wrapping")
            << "/opt/shop/a.png;/opt/shop/b.png;/opt/shop/c.png"
            << QStringList{"/opt/shop/a.png", "/opt/shop/b.png", "/opt/shop/c.png", "/opt/shop/a.png"};
        // An empty entry is not skipped: it takes its turn and yields a file URL without a path.
        QTest::newRow("an empty middle entry") << "a.png;;b.png" << QStringList{"a.png", "", "b.png", "a.png"};
        QTest::newRow("one") << "/opt/shop/only.png" << QStringList{"/opt/shop/only.png", "/opt/shop/only.png"};
        QTest::newRow("none") << "" << QStringList{"", ""};
    }

    void splashPictures()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, paths);
        QJsonObject section = geometry;
        // For the "none" row the key is left out altogether, so that row covers a section without
        // splash pictures.
        if (!list.isEmpty())
            section.insert("SplashImageFile", list);
        ModelCustomerDisplay m(section, check.get());
        for (const QString& p : paths) {
            // Each call of the getter moves on to the next picture, so it must be called once per
            // expected path. After the last picture it starts again from the first.
            const QUrl url(m.getSplashImageFile());
            QCOMPARE(url.scheme(), QStringLiteral("file"));
            QCOMPARE(url.path(), p);
        }
    }

    void backgroundPicture()
    {
        ModelCustomerDisplay m(withGeometry({{"BackgroundImageFile", "/opt/shop/фон 1.png"}}), check.get());
        // toLocalFile() undoes the URL encoding, so the Cyrillic letters and the space have to
        // survive the way through the URL.
        QCOMPARE(QUrl(m.getBackgroundImageFile()).toLocalFile(), QStringLiteral("/opt/shop/фон 1.png"));
        ModelCustomerDisplay none(geometry, check.get());
        QCOMPARE(QUrl(none.getBackgroundImageFile()).scheme(), QStringLiteral("file"));
        QCOMPARE(QUrl(none.getBackgroundImageFile()).path(), QString());
    }
};

// An application object without a GUI is enough, since fonts, colours and pictures are handled
// here as numbers and texts.
QTEST_GUILESS_MAIN(TstCustomerDisplay)
#include "tst_customer_display.moc"
