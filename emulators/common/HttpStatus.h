#pragma once

#include <QByteArray>

// The reason phrase of an HTTP status code for the emulators' status lines
// ("Not Found" for 404); "Status" for a code the emulators do not send of
// their own accord (one a test asked for).
QByteArray httpReasonPhrase(int status);
