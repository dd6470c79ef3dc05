#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class Module;

// One row of the module set: how the controller creates and configures one
// module at start-up, and whether the module stays. CoreApplication keeps the
// program's rows in creation order; runModuleRows() works through them.
//
// For each row that runs: create the module (no parent), store it at once when
// it is required, call initLogger(debugMessagesHandler, iid()) and then init
// with the row's section. Then:
//   - required: a failed init puts the module's errorString into the error
//     text and ends the run with false; the failed module stays stored;
//   - optional: a failed init puts the module's errorString into the error
//     text only when warnOnFailure is set (the start then goes on with that
//     text as a warning). The module stays (and is stored) when its
//     `initialized` flag is set and init succeeded, or on the flag alone for
//     a row with keepOnFlag; otherwise it is deleted at once.
struct ModuleRow
{
    enum Kind {
        Required,
        Optional,
    };

    QString name; // the module's class name, for the log and the tests
    QString section; // the configuration section handed to init
    Kind kind = Required;
    // Creates the module; never null.
    std::function<Module*()> create;
    // Puts the module into the controller's pointer for it.
    std::function<void(Module* module)> store;
    // Whether the row runs at all; unset: always.
    std::function<bool()> when;

    // Optional rows only.
    // The module's own flag for an accepted configuration or an opened port.
    std::function<bool(Module* module)> initialized;
    bool warnOnFailure = false;
    bool keepOnFlag = false;
};

// Works through rows in order; section(name) gives a configuration section.
// Returns false at the first required module whose init failed, with its
// text in error; true when every row ran, error then holds the last warning
// (or is unchanged). Each text that a row sets replaces the one before.
bool runModuleRows(const QList<ModuleRow>& rows, const std::function<QJsonObject(const QString&)>& section,
                   QString& error);
