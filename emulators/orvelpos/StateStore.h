#pragma once

#include <QFile>
#include <QString>

class Register;

// The register's state file (--state): a log of JSON lines, so that one
// request costs about the same however many documents the register holds.
//
// The first line is a snapshot of the whole register ({"Snapshot": ...});
// every change of the register appends one line ({"Change": ...}) with the
// small part of the state that changes and the documents and shift reports
// registered since. When the appended lines outgrow the snapshot, the file
// is rewritten as one fresh snapshot (atomically, through a temporary file),
// so the cost of rewriting stays a fixed share of the cost of appending.
//
// A file holding one JSON object (the form written by earlier versions) is
// read as a snapshot. A last line cut short (the emulator stopped while
// writing it) is skipped: its change never reached a client, because the
// reply is sent only after the line is written.
class StateStore
{
public:
    explicit StateStore(const QString& path);

    bool isEnabled() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Reads the file into the register; a missing file leaves it as it is.
    bool load(Register& reg, QString* error);
    // Rewrites the file as one snapshot of the register.
    bool writeSnapshot(Register& reg, QString* error);
    // Appends the register's changes since the last write; compacts the file
    // when the log has grown past its snapshot.
    bool append(Register& reg, QString* error);

    // Bytes appended since the last snapshot, and the snapshot's size.
    qint64 appendedBytes() const { return m_appended; }
    qint64 snapshotBytes() const { return m_snapshot; }

    // The log is compacted when it has grown past the snapshot or past this
    // many bytes, whichever is larger.
    static constexpr qint64 MinCompactionBytes = 64 * 1024;

private:
    bool openForAppend(QString* error);

    QString m_path;
    QFile m_file;
    qint64 m_appended = 0;
    qint64 m_snapshot = 0;
};
