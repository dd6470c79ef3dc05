#include "FormTest.h"

// The application window with none of the program's names published: every
// optional object is missing and the panels run on their demo data.
class BareMainSetup : public FormTest::Setup
{
    Q_OBJECT
};

ORVEL_FORM_TEST_MAIN(tst_forms_main_bare, BareMainSetup)
#include "tst_forms_main_bare.moc"
