#include "FormServices.h"
#include "FormTest.h"
#include "ScannerStandIn.h"
#include "TestSupport.h"

#include <QJsonObject>

// The shared forms with the names the program publishes: the real
// application information on a real data-store link (dalvex-emulator), a
// scanner stand-in recording the wedge lock, and a start-up error text that
// looks like markup.
class CommonSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        FormTest::Services::Options options;
        options.fiscal = false;
        options.application = QJsonObject{{QStringLiteral("FontSize"), 14}, {QStringLiteral("FullScreen"), false}};
        if (!startServices(options, failure))
            return false;
        publish(QStringLiteral("plgScaner"), &m_scanner);
        publish(QStringLiteral("soErrorText"), QVariant(QStringLiteral("<b>Ошибка</b> <img src=\"x.png\"> &amp;")));
        return true;
    }

private:
    FormTest::ScannerStandIn m_scanner;
};

ORVEL_FORM_TEST_MAIN(tst_forms_common, CommonSetup)
#include "tst_forms_common.moc"
