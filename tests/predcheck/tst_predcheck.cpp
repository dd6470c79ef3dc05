// Pre-checks against the data-store emulator with the sample shop: recall by
// barcode into an open check, templates kept, used ones deleted only when the
// check took them, shift-close clearing (a delete the store refuses is tried
// again at the next one), and the table the form shows.

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "Check.h"
#include "LogCapture.h"
#include "ModelPredCheck.h"
#include "OrvelKeys.h"
#include "DataStoreFixture.h"

namespace {

// Pre-checks of the sample shop, in store order ("+Position").
const QString kTemplate = QStringLiteral("64e312d6-1caa-5d56-9283-370744cdd22e"); // 9900000000024
const QString kSingle = QStringLiteral("a944510f-0065-5aa4-8d1d-8b1cb9a02c2f"); // 9900000000017
const QString kSharedFirst = QStringLiteral("4a0cdcb3-3286-50b9-bdc5-17fb4b7456bc"); // 9900000000031
const QString kSharedSecond = QStringLiteral("091989a1-9e99-53db-b41e-108419486617"); // 9900000000031

// Stands in for ModelCheck::setPredCheck: attaches the pre-check to an open
// check (a pre-check already attached is refused, as the check does) and
// answers whether it was taken and the check saved.
class CheckStandIn : public QObject
{
    Q_OBJECT

public:
    Orvel::Check check;
    bool saveSucceeds = true;
    QStringList received; // ids, in arrival order

public slots:
    bool setPredCheck(Orvel::PredCheck predCheck)
    {
        received << predCheck.Id;
        if (check.addPredCheck(predCheck) == 0)
            return false;
        return saveSucceeds;
    }
};

} // namespace

class TstPredCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void templateStaysAfterScan();
    void usedPreCheckIsDeleted();
    void sameBarcodeHandsOverEveryOne();
    void templateScannedTwiceIsRefusedTheSecondTime();
    void preCheckNotTakenIsKept_data();
    void preCheckNotTakenIsKept();
    void scanIsComparedNotMatchedAsAPattern();
    void shiftCloseDeletesAllButTemplates();
    void failedDeleteIsTriedAgainAtShiftClose_data();
    void failedDeleteIsTriedAgainAtShiftClose();
    void tableShowsThePreChecks();
    void failedLoadLeavesTheTableEmpty();

private:
    bool isDeleted(const QString& id);
    QStringList rowIds();

    std::unique_ptr<TestSupport::DataStoreFixture> shop;
    std::unique_ptr<ModelPredCheck> model;
    std::unique_ptr<CheckStandIn> checkModel;
};

void TstPredCheck::init()
{
    shop = std::make_unique<TestSupport::DataStoreFixture>();
    shop->withSampleShop();
    QVERIFY2(shop->start(), qPrintable(shop->failure()));
    model = std::make_unique<ModelPredCheck>(shop->storage());
    checkModel = std::make_unique<CheckStandIn>();
    connect(model.get(), &ModelPredCheck::sgnAddPredCheck, checkModel.get(), &CheckStandIn::setPredCheck);
}

void TstPredCheck::cleanup()
{
    model.reset();
    checkModel.reset();
    shop.reset();
}

bool TstPredCheck::isDeleted(const QString& id)
{
    const QJsonObject record = shop->stored(QStringLiteral("PredCheck"), id);
    if (record.isEmpty())
        qFatal("pre-check %s is not in the store", qPrintable(id));
    return record.value(QStringLiteral("Deleted")).toBool();
}

QStringList TstPredCheck::rowIds()
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->getItemByIndex(row).Id;
    return ids;
}

void TstPredCheck::templateStaysAfterScan()
{
    QVERIFY(!model->isLoaded());
    model->scanerEvent(QStringLiteral("9900000000024"));
    QVERIFY(model->isLoaded());
    QCOMPARE(checkModel->received, QStringList{kTemplate});
    QCOMPARE(checkModel->check.Lines.size(), 2);
    QCOMPARE(checkModel->check.TotalSum, 4.44);
    QVERIFY(!isDeleted(kTemplate));
    QVERIFY(shop->requests("save", "PredCheck").isEmpty());
    QVERIFY(rowIds().contains(kTemplate));
}

void TstPredCheck::usedPreCheckIsDeleted()
{
    LogCapture log;
    model->scanerEvent(QStringLiteral("9900000000017"));
    QCOMPARE(checkModel->received, QStringList{kSingle});
    QCOMPARE(checkModel->check.Lines.size(), 3);
    QVERIFY(log.contains(QStringLiteral("Match predcheck ") + kSingle));
    QVERIFY(isDeleted(kSingle));
    // Stored whole, only marked deleted.
    const QList<QJsonObject> saves = shop->requests("save", "PredCheck");
    QCOMPARE(saves.size(), 1);
    const QJsonObject saved = saves.first().value("Data").toObject();
    QCOMPARE(saved.value("Barcode").toString(), QStringLiteral("9900000000017"));
    QCOMPARE(saved.value("Lines").toArray().size(), 3);
    QVERIFY(saved.value("Deleted").toBool());

    // Still shown until the table is reloaded.
    QVERIFY(rowIds().contains(kSingle));
    model->loadData();
    QVERIFY(!rowIds().contains(kSingle));
}

void TstPredCheck::sameBarcodeHandsOverEveryOne()
{
    model->scanerEvent(QStringLiteral("9900000000031"));
    QCOMPARE(checkModel->received, (QStringList{kSharedFirst, kSharedSecond}));
    QCOMPARE(checkModel->check.Lines.size(), 3);
    QVERIFY(isDeleted(kSharedFirst));
    QVERIFY(isDeleted(kSharedSecond));
    QVERIFY(!isDeleted(kSingle));
}

void TstPredCheck::templateScannedTwiceIsRefusedTheSecondTime()
{
    model->scanerEvent(QStringLiteral("9900000000024"));
    model->scanerEvent(QStringLiteral("9900000000024"));
    QCOMPARE(checkModel->received, (QStringList{kTemplate, kTemplate}));
    QCOMPARE(checkModel->check.Lines.size(), 2);
    QCOMPARE(checkModel->check.PredChecks.size(), 1);
    QVERIFY(!isDeleted(kTemplate));
}

void TstPredCheck::preCheckNotTakenIsKept_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("the check could not be saved") << 0;
    QTest::newRow("the check already holds it") << 1;
    QTest::newRow("no check model connected") << 2;
}

void TstPredCheck::preCheckNotTakenIsKept()
{
    QFETCH(int, answer);
    if (answer == 0) {
        checkModel->saveSucceeds = false;
    } else if (answer == 1) {
        Orvel::PredCheck attached;
        attached.Id = kSingle;
        checkModel->check.addPredCheck(attached);
    } else {
        model->disconnect(checkModel.get());
    }
    LogCapture log;
    model->scanerEvent(QStringLiteral("9900000000017"));
    QCOMPARE(checkModel->received.size(), answer == 2 ? 0 : 1);
    QVERIFY(!isDeleted(kSingle));
    QVERIFY(shop->requests("save", "PredCheck").isEmpty());
    QVERIFY(log.contains(QStringLiteral("Predcheck %1 was not taken into the check, kept").arg(kSingle)));
}

void TstPredCheck::scanIsComparedNotMatchedAsAPattern()
{
    // A stored barcode full of pattern characters is found by exactly its
    // text, and a scan that reads as a pattern finds nothing.
    Orvel::PredCheck odd;
    odd.Barcode = QStringLiteral("99(0)+.*[17]");
    odd.Position = QDateTime::currentDateTime();
    QVERIFY(shop->storage()->save("PredCheck", "PredCheck", odd.toJson(false)).isOk());

    for (const char* scan : {".*", "99.*", "990", "9900000000017.", "^9900000000017$"})
        model->scanerEvent(QString::fromLatin1(scan));
    QVERIFY(checkModel->received.isEmpty());

    model->scanerEvent(odd.Barcode);
    QCOMPARE(checkModel->received, QStringList{odd.Id});

    // The scan text never travels to the store: every look-up is the plain
    // list of pre-checks that are not deleted.
    const QList<QJsonObject> finds = shop->requests("find", "PredCheck");
    QCOMPARE(finds.size(), 6);
    for (const QJsonObject& find : finds) {
        QCOMPARE(find.value("Conditions").toArray(),
                 QJsonArray({QJsonObject{{"Name", "Deleted"}, {"Type", "$eq"}, {"Value", false}}}));
    }
    QVERIFY(isDeleted(odd.Id));
}

void TstPredCheck::shiftCloseDeletesAllButTemplates()
{
    model->loadData();
    QCOMPARE(rowIds(), (QStringList{kTemplate, kSingle, kSharedFirst, kSharedSecond}));
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    model->sltClearTempPredckecks();
    QCOMPARE(rowIds(), QStringList{kTemplate});
    QCOMPARE(resets.size(), 1);
    QVERIFY(isDeleted(kSingle));
    QVERIFY(isDeleted(kSharedFirst));
    QVERIFY(isDeleted(kSharedSecond));
    QVERIFY(!isDeleted(kTemplate));
    QVERIFY(checkModel->received.isEmpty());
}

void TstPredCheck::failedDeleteIsTriedAgainAtShiftClose_data()
{
    QTest::addColumn<bool>("byScan");
    QTest::newRow("after a scan") << true;
    QTest::newRow("at a shift close") << false;
}

void TstPredCheck::failedDeleteIsTriedAgainAtShiftClose()
{
    QFETCH(bool, byScan);
    const QString refusal = QStringLiteral("Нет места на диске");
    // The look-up of the pre-checks is answered; the store refuses the save
    // after it, which is the plain pre-check's (the template is never
    // deleted, and the plain one comes before the shared two).
    QVERIFY(shop->control().failRequestAfter(1, refusal));
    const QString logged = byScan ? refusal : QStringLiteral("Error delete predcheck ") + refusal;
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^MDLPRED +\\S+ %1$").arg(QRegularExpression::escape(logged))));
    if (byScan) {
        model->scanerEvent(QStringLiteral("9900000000017"));
        QCOMPARE(checkModel->received, QStringList{kSingle});
        QCOMPARE(checkModel->check.Lines.size(), 3);
    } else {
        model->sltClearTempPredckecks();
        // The others are deleted all the same.
        QVERIFY(isDeleted(kSharedFirst));
        QVERIFY(isDeleted(kSharedSecond));
        QCOMPARE(rowIds(), (QStringList{kTemplate, kSingle}));
    }
    QVERIFY(!isDeleted(kSingle));
    QCOMPARE(shop->requests("save", "PredCheck").size(), byScan ? 1 : 3);

    // The next shift close deletes it.
    model->sltClearTempPredckecks();
    QVERIFY(isDeleted(kSingle));
    QVERIFY(!isDeleted(kTemplate));
    QCOMPARE(rowIds(), QStringList{kTemplate});
}

void TstPredCheck::tableShowsThePreChecks()
{
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 6);
    model->loadData();
    QCOMPARE(model->rowCount(), 4);

    const QStringList headers{"Дата/время", "Штрихкод", "Шаблон", "Позиц", "Сумма", "Создатель"};
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers.at(c));
        QCOMPARE(model->headerData(c, Qt::Vertical, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    }
    QVERIFY(!model->headerData(6, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

    // Row 0 is the template (the oldest), row 1 the plain pre-check.
    const QVariantList templateRow{"20.12.2026 18:40:00", "9900000000024", "ДА", 2, "4.44", "Иванова Анна"};
    for (int c = 0; c < templateRow.size(); ++c) {
        QCOMPARE(model->data(model->index(0, c), Qt::DisplayRole), templateRow.at(c));
        // The role is not looked at.
        QCOMPARE(model->data(model->index(0, c), Qt::UserRole + 7), templateRow.at(c));
    }
    QCOMPARE(model->data(model->index(1, 2)).toString(), QString());
    QCOMPARE(model->data(model->index(1, 4)).toString(), QStringLiteral("8.34"));
    QCOMPARE(model->data(model->index(3, 5)).toString(), QStringLiteral("Петров Сергей"));
    QVERIFY(!model->data(model->index(4, 0)).isValid());

    const QList<double> widths{0.2, 0.2, 0.1, 0.1, 0.2, 0.2};
    const QList<int> aligns{132, 132, 132, 132, 2, 1};
    const QList<bool> bolds{false, false, false, true, true, false};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(model->getColWidth(c), widths.at(c));
        QCOMPARE(model->getAlignOfColumn(c).toInt(), aligns.at(c));
        QCOMPARE(model->getBoldOfColumn(c, 3), bolds.at(c));
        QCOMPARE(model->getColorOfColumn(c, 0).value<QColor>(), c == 4 ? QColor(6, 93, 111) : QColor("black"));
    }
    QVERIFY(!model->getColorOfColumn(6, 0).isValid());

    QCOMPARE(model->getItemByIndex(1).Id, kSingle);
    QCOMPARE(model->getValueByIndex(1).Lines.size(), 3);
    // Nothing selected in the form: an empty pre-check with an id of its own.
    const Orvel::PredCheck none = model->getItemByIndex(-1);
    QVERIFY(none.Lines.isEmpty());
    QCOMPARE(none.Id.size(), 36);
    QVERIFY(none.Id != model->getItemByIndex(-1).Id);
    QVERIFY(model->getValueByIndex(4).Lines.isEmpty());
}

void TstPredCheck::failedLoadLeavesTheTableEmpty()
{
    model->loadData();
    QCOMPARE(model->rowCount(), 4);
    QVERIFY(shop->stopEmulator());
    model->loadData();
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!shop->storage()->errorString().isEmpty());
    model->scanerEvent(QStringLiteral("9900000000017"));
    QVERIFY(checkModel->received.isEmpty());
}

QTEST_MAIN(TstPredCheck)
#include "tst_predcheck.moc"
