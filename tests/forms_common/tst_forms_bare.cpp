#include "FormTest.h"

// The shared forms with none of the program's names published: the optional
// objects are missing, as in a start without them.
class BareSetup : public FormTest::Setup
{
    Q_OBJECT
};

#ifndef ORVEL_SUITE_NAME
#define ORVEL_SUITE_NAME tst_forms_bare
#endif
ORVEL_FORM_TEST_MAIN(ORVEL_SUITE_NAME, BareSetup)
#include "tst_forms_bare.moc"
