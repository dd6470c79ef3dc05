#include "FormTest.h"

// The menus and operation forms with none of the program's names published:
// the optional objects are missing, as in a start without them.
class BareMenusSetup : public FormTest::Setup
{
    Q_OBJECT
};

ORVEL_FORM_TEST_MAIN(tst_forms_menus_bare, BareMenusSetup)
#include "tst_forms_menus_bare.moc"
