// The one-to-one and all-to-one builds and the run driver that chooses
// between them. The window program and the console front end each supply
// the settings, the list and the user.
#pragma once

#include "engine/build_ui.h"
#include "settings/conversion_settings.h"

namespace qb {

class RunTargets;

struct BuildContext {
  const ConversionSettings& settings;
  SourceList& list;
  BuildUi& ui;
  // In a one-to-one run, the targets its rows share; a build of one row
  // alone has none.
  RunTargets* run_targets = nullptr;
};

// The state a row gets when its image was built.
extern const char kBuildOk[];

struct RunOutcome {
  bool finished = false;  // the run ended with "Building Finished!"
  int converted = 0;
};

// One row into one PDF; true when the PDF was written.
bool BuildOneToOne(const BuildContext& ctx, int row);
// Every checked row, in list order, into one PDF; true when it was written.
// converted receives the number of rows counted as converted.
bool BuildAllToOne(const BuildContext& ctx, int* converted = nullptr);
// What the Build button does.
RunOutcome RunBuild(const BuildContext& ctx);

}  // namespace qb
