#pragma once

#include "OrvelVersion.h"

// The program's identity: shown in the start banner and the about form,
// set as the Qt application identity and written into every stored document.
namespace AppIdentity {
inline constexpr const char* Name = "OrvelFront";
inline constexpr const char* Version = ORVEL_VERSION;
inline constexpr const char* BuildDate = "2026-10-19";
inline constexpr const char* OrganizationName = "mirv_by";
// The maker's web address.
inline constexpr const char* OrganizationDomain = "mirv.by";
} // namespace AppIdentity
