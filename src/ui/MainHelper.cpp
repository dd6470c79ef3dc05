/*
 * Passes the parent on to QObject, which then owns the helper.
 */
#include "MainHelper.h"

MainHelper::MainHelper(QObject* parent) : QObject(parent) {}
