/*
 * Keeps the register on disk as a journal of JSON lines: one line with the whole state, then a
 * line for each batch of changes. Loading restores the first and replays the others in file order,
 * and it also accepts an older form holding one plain object. Appending drains the pending changes
 * of the register, so the journal and the register's own bookkeeping of what is saved must move
 * together. Once the appended lines outgrow the snapshot, the file is replaced by a fresh one.
 */
#include "StateStore.h"

#include "Register.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

const QString kSnapshot = QStringLiteral("Snapshot");
const QString kChange = QStringLiteral("Change");

QJsonObject withoutSession(QJsonObject state)
{
    // A session key belongs to a running service; a restarted one has none.
    state.remove(QStringLiteral("OrvelKey"));
    state.remove(QStringLiteral("Cashier"));
    return state;
}

} // namespace

StateStore::StateStore(const QString& path) : m_path(path) {}

bool StateStore::load(Register& reg, QString* error)
{
    // A file that does not exist yet counts as success and leaves the register as it was
    // constructed.
    if (!isEnabled() || !QFileInfo::exists(m_path))
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the state %1: %2").arg(m_path, file.errorString());
        return false;
    }
    const QByteArray all = file.readAll();

    // The earlier form: the whole register as one JSON object.
    QJsonParseError parseError;
    const QJsonDocument whole = QJsonDocument::fromJson(all, &parseError);
    // A journal with change lines fails to parse as one document, but one holding just a snapshot
    // line parses well; the key check sends that case to the line reader.
    if (parseError.error == QJsonParseError::NoError && whole.isObject() && !whole.object().contains(kSnapshot)) {
        if (!reg.fromState(whole.object(), error)) {
            *error = QStringLiteral("the state %1 is unusable: %2").arg(m_path, *error);
            return false;
        }
        return true;
    }

    const QList<QByteArray> lines = all.split('\n');
    int lastLine = int(lines.size()) - 1;
    // The closing newline leaves an empty last piece: "a\nb\n" splits into three, and lastLine
    // drops from 2 to 1. The check for a torn last line relies on this index.
    while (lastLine >= 0 && lines.at(lastLine).trimmed().isEmpty())
        --lastLine;
    bool haveSnapshot = false;
    for (int i = 0; i <= lastLine; ++i) {
        const QByteArray& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            // An append cut short can only tear the end, so that line is dropped; unparsable text
            // earlier, or before a snapshot, refuses the file.
            if (i == lastLine && haveSnapshot) {
                std::fprintf(stderr, "orvelpos-emulator: the last line of the state %s is incomplete; skipped\n",
                             qPrintable(m_path));
                break;
            }
            *error = QStringLiteral("the state %1 is not a register state (line %2: %3)")
                         .arg(m_path)
                         .arg(i + 1)
                         .arg(parseError.errorString());
            return false;
        }
        const QJsonObject entry = doc.object();
        QString problem;
        bool ok = false;
        if (!haveSnapshot) {
            ok = entry.value(kSnapshot).isObject() && reg.fromState(entry.value(kSnapshot).toObject(), &problem);
            haveSnapshot = ok;
        } else {
            ok = entry.value(kChange).isObject() && reg.applyChanges(entry.value(kChange).toObject(), &problem);
        }
        if (!ok) {
            *error = QStringLiteral("the state %1 is unusable at line %2%3")
                         .arg(m_path)
                         .arg(i + 1)
                         .arg(problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
            return false;
        }
    }
    if (!haveSnapshot) {
        *error = QStringLiteral("the state %1 holds no register").arg(m_path);
        return false;
    }
    return true;
}

bool StateStore::writeSnapshot(Register& reg, QString* error)
{
    if (!isEnabled())
        return true;
    // The append handle must not stay on the file that commit() replaces. If writing fails it
    // stays closed, and append() reopens it.
    m_file.close();
    QByteArray line =
        QJsonDocument(QJsonObject{{kSnapshot, withoutSession(reg.toState())}}).toJson(QJsonDocument::Compact);
    line.append('\n');
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    // Only after the commit, or a failed write would lose the pending changes.
    reg.markSaved();
    m_snapshot = line.size();
    m_appended = 0;
    return openForAppend(error);
}

bool StateStore::openForAppend(QString* error)
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

bool StateStore::append(Register& reg, QString* error)
{
    if (!isEnabled())
        return true;
    if (!m_file.isOpen() && !openForAppend(error))
        return false;
    QByteArray line = QJsonDocument(QJsonObject{{kChange, reg.takeChanges()}}).toJson(QJsonDocument::Compact);
    line.append('\n');
    // QFile buffers, so a full write() count proves little until flush() succeeds.
    if (m_file.write(line) != line.size() || !m_file.flush()) {
        // The changes just taken live on in the register: a snapshot holds
        // them, if the file can be written at all.
        *error = m_file.errorString();
        QString ignored;
        writeSnapshot(reg, &ignored);
        return false;
    }
    m_appended += line.size();
    // With a 3,000,000 byte snapshot and a lower minimum, rewriting starts once more than
    // 3,000,000 bytes are appended.
    if (m_appended > qMax(m_snapshot, MinCompactionBytes))
        return writeSnapshot(reg, error);
    return true;
}
