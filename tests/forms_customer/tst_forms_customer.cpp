#include "Auth.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelCustomerDisplay.h"
#include "ModelFiscal.h"
#include "OrvelDataModel.h"
#include "QrCodeImage.h"
#include "Storage.h"
#include "TestSupport.h"

#include <memory>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QUrl>

// The customer window with the objects the program publishes:
//
//   "modelCheck"            the real ModelCheck on Storage, Auth and ModelFiscal
//   "modelCustomerDisplay"  the real ModelCustomerDisplay on that check model,
//                           from a "CustomerDisplay" section with a window
//                           size, three lines at most, a background picture
//                           and two splash pictures written by the setup
//   "fm", "plgAuth", "soInformation"  FormTest::Services on the stand-ins
//
// The tests change the check through the check model's own operations, as
// the check panel does, and look at what the window shows.

namespace {

// A picture of the given size and colour with a word on it.
bool writePicture(const QString& path, const QSize& size, const QColor& color, const QString& word)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, word);
    painter.end();
    return image.save(path);
}

} // namespace

class CustomerSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        // Starting wipes the test's home: the files of this suite come after.
        if (!startServices(FormTest::Services::Options::shiftOpen(), failure))
            return false;
        const QString home = TestSupport::testHome();
        m_background = home + QStringLiteral("/background.png");
        m_splashA = home + QStringLiteral("/splash-a.png");
        m_splashB = home + QStringLiteral("/splash-b.png");
        if (!writePicture(m_background, QSize(800, 600), QColor(0xf4, 0xf0, 0xe0), QString()) ||
            !writePicture(m_splashA, QSize(600, 300), QColor(0x1c, 0x73, 0x85), QStringLiteral("Добро пожаловать")) ||
            !writePicture(m_splashB, QSize(600, 300), QColor(0x85, 0x1c, 0x50), QStringLiteral("Скидки недели"))) {
            failure = QStringLiteral("cannot write the pictures in ") + home;
            return false;
        }

        m_check = m_services->newCheckModel();
        const QJsonObject section{
            {QStringLiteral("WindowLeft"), 40},
            {QStringLiteral("WindowTop"), 30},
            {QStringLiteral("WindowWidth"), 800},
            {QStringLiteral("WindowHeigth"), 600},
            {QStringLiteral("TotalFontSize"), 28},
            {QStringLiteral("TotalColor"), QStringLiteral("navy")},
            {QStringLiteral("ListFontSize"), 18},
            {QStringLiteral("ListColor"), QStringLiteral("darkred")},
            {QStringLiteral("MaxLinesCount"), 3},
            {QStringLiteral("LeftField"), 270},
            {QStringLiteral("TopField"), 40},
            {QStringLiteral("RightField"), 20},
            {QStringLiteral("BackgroundImageFile"), m_background},
            {QStringLiteral("SplashImageFile"), m_splashA + QLatin1Char(';') + m_splashB},
        };
        m_display = std::make_unique<ModelCustomerDisplay>(section, m_check.get());
        QJsonObject single = section;
        single.insert(QStringLiteral("SplashImageFile"), m_splashB);
        m_singleSplash = std::make_unique<ModelCustomerDisplay>(single, m_check.get());
        if (!m_display->isInitialized()) {
            failure = QStringLiteral("the customer window model did not take its section");
            return false;
        }

        publish(QStringLiteral("modelCheck"), m_check.get());
        publish(QStringLiteral("modelCustomerDisplay"), m_display.get());
        return true;
    }

    void tearDown() override
    {
        m_singleSplash.reset();
        m_display.reset();
        m_check.reset();
        ServicesSetup::tearDown();
    }

    // Goods into the check, as the quick-sale list hands them over.
    Q_INVOKABLE void addGoods(const QString& name, const QString& barcode, double price, double quantity)
    {
        FormTest::addGoods(*m_check, name, barcode, price, quantity);
    }
    // A discount (positive) or surcharge (negative) sum on a line, or on the
    // whole check.
    Q_INVOKABLE void discountLine(int index, double sum)
    {
        m_check->setCurrentIndex(index);
        m_check->setDiscountSumToCheckLine(sum);
    }
    Q_INVOKABLE void discountCheck(double sum) { m_check->setDiscountSumToCheck(sum); }
    Q_INVOKABLE void resetDiscounts() { m_check->resetCheckDiscounts(); }
    // Pays the open check in cash (change negative, as the payment form
    // passes it).
    Q_INVOKABLE bool payCash(double cash, double change) { return m_check->doPayment(cash, 0, 0, change, true, false); }
    // Leaves no open check behind: pays what is open.
    Q_INVOKABLE bool closeOpenCheck()
    {
        if (!m_check->getCheckIsOpen())
            return true;
        if (m_check->getLinesCount() == 0)
            addGoods(QStringLiteral("Пакет"), QStringLiteral("4810000000019"), 0.1, 1);
        return payCash(m_check->getTotalValue(), 0);
    }

    // The customer window model the window reads: the one with two splash
    // pictures, or one configured with a single picture.
    Q_INVOKABLE void useSingleSplash(bool single)
    {
        republish(QStringLiteral("modelCustomerDisplay"), single ? m_singleSplash.get() : m_display.get());
    }

    // The customer window model the window reads, made from a section of
    // its own; an empty section gives back the suite's model.
    Q_INVOKABLE bool useSection(const QVariantMap& section)
    {
        if (section.isEmpty()) {
            republish(QStringLiteral("modelCustomerDisplay"), m_display.get());
            m_custom.reset();
            return true;
        }
        auto model = std::make_unique<ModelCustomerDisplay>(QJsonObject::fromVariantMap(section), m_check.get());
        if (!model->isInitialized())
            return false;
        republish(QStringLiteral("modelCustomerDisplay"), model.get());
        m_custom = std::move(model);
        return true;
    }
    // The sample configuration's section (samples/customer-display.json),
    // empty when it cannot be read.
    Q_INVOKABLE QVariantMap sampleSection() const
    {
        QFile file(qEnvironmentVariable("ORVEL_SOURCE_DIR") + QStringLiteral("/samples/customer-display.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    }

    // The pictures as file URLs, as the model hands them out.
    Q_INVOKABLE QString backgroundUrl() const { return QUrl::fromLocalFile(m_background).toString(); }
    Q_INVOKABLE QString splashUrl(int index) const
    {
        return QUrl::fromLocalFile(index == 0 ? m_splashA : m_splashB).toString();
    }

    // A QR code picture as the QR payment module hands it to the window.
    Q_INVOKABLE QString qrPicture() const
    {
        QString error;
        return QrCodeImage::toDataUrl(QrCodeImage::draw(QStringLiteral("https://pay.example.by/rtpraschet/1"), &error));
    }

private:
    std::unique_ptr<ModelCheck> m_check;
    std::unique_ptr<ModelCustomerDisplay> m_display;
    std::unique_ptr<ModelCustomerDisplay> m_singleSplash;
    std::unique_ptr<ModelCustomerDisplay> m_custom;
    QString m_background;
    QString m_splashA;
    QString m_splashB;
};

ORVEL_FORM_TEST_MAIN(tst_forms_customer, CustomerSetup)
#include "tst_forms_customer.moc"
