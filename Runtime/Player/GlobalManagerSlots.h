#pragma once
// The manager-table slots of the global settings managers this library builds (the table itself is the
// object layer's, ManagerContext.h). The slot of a manager read from the global managers file is its
// local file ID minus one.
constexpr int kManagerSlotPlayerSettings = 0;
constexpr int kManagerSlotInputManager = 1;
constexpr int kManagerSlotTimeManager = 7;
constexpr int kManagerSlotBuildSettings = 10;
constexpr int kManagerSlotQualitySettings = 11;
