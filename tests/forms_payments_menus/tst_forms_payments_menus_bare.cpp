#include "FormTest.h"

// The bank terminal and QR payment menus, the QR window and the customer
// window with none of the program's names published: the optional modules
// are missing, as in a start without them.
class BarePaymentMenusSetup : public FormTest::Setup
{
    Q_OBJECT
};

ORVEL_FORM_TEST_MAIN(tst_forms_payments_menus_bare, BarePaymentMenusSetup)
#include "tst_forms_payments_menus_bare.moc"
