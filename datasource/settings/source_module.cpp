// The module handle of the data source.
#include "settings/source_module.h"

namespace {

HINSTANCE gModule = nullptr;

}  // namespace

HINSTANCE SourceModule() { return gModule; }

void SetSourceModule(HINSTANCE module) { gModule = module; }
