// The Office routes' result bands. In each band the first code means that
// the application was not created, the next that no document was opened,
// then a caught automation error, and the last, where present, a new-format
// file on a release that cannot read it.
#pragma once

constexpr int kWordNotCreated = -31;
constexpr int kWordNoDocument = -32;
constexpr int kWordFailed = -33;
constexpr int kWordOldRelease = -34;

constexpr int kExcelNotCreated = -36;
constexpr int kExcelNoWorkbook = -37;
constexpr int kExcelFailed = -38;
constexpr int kExcelOldRelease = -39;

// A failed wait for the PowerPoint mutex is kMutexWaitFailed (route_results.h).
constexpr int kPowerPointNotCreated = -41;
constexpr int kPowerPointNoPresentation = -42;
constexpr int kPowerPointFailed = -43;
constexpr int kPowerPointOldRelease = -44;

constexpr int kVisioNotCreated = -46;
constexpr int kVisioNoDocument = -47;
constexpr int kVisioFailed = -48;

// A project that did not open or print counts as a failure too.
constexpr int kProjectNotCreated = -51;
constexpr int kProjectFailed = -52;

constexpr int kWpsNotCreated = -56;
constexpr int kWpsNoDocument = -57;
constexpr int kWpsFailed = -58;

constexpr int kEtNotCreated = -61;
constexpr int kEtNoWorkbook = -62;
constexpr int kEtFailed = -63;
