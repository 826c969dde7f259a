#pragma once

// The security policy's permission numbers that the plate editor asks for.
namespace PlatePermissions {

// Edit plates and groups: rename and drag in the plate list, edit the
// single-analyte well table.
constexpr int EditPlates = 104;

} // namespace PlatePermissions
