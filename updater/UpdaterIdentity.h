#pragma once

// The updater's own identity, shown in its start banner. It has a version of
// its own, apart from the main program's.
namespace UpdaterIdentity {
inline constexpr const char* Name = "OrvelUpdater";
inline constexpr const char* Version = "0.2.4";
inline constexpr const char* BuildDate = "2026-02-25";
} // namespace UpdaterIdentity

// Tags of the updater's log lines.
namespace UpdaterLog {
inline constexpr const char* Main = "MAIN";
inline constexpr const char* Config = "CONFIG";
inline constexpr const char* LocalData = "LOCALDATA";
inline constexpr const char* Server = "SERVER_UPD";
} // namespace UpdaterLog
