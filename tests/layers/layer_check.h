#pragma once
// The game's layers and the check that keeps them. Every source and header of a layer includes
// only its own layer's headers and lower ones; a need that points up is met by an interface in
// the lower layer (as vehicle/run_interface.h does for the run interface).

#include <filesystem>
#include <string>
#include <vector>

namespace layers {

// Every break of the layers in the tree at `root`, one line each, sorted:
// - "vehicle/hud/run_hud.cpp:15: ..." for an include that reaches a higher layer (written from the
//   root or relative to the including file, in quotes or angle brackets);
// - "vehicle/hud/CMakeLists.txt:2: ..." for a library linking one of a higher layer;
// - "editor: ..." for a top-level folder that holds a CMakeLists.txt but has no layer.
// Includes of headers outside the layered folders (the standard library, third-party, generated
// headers) are not checked.
std::vector<std::string> FindLayerBreaks(const std::filesystem::path& root);

}  // namespace layers
