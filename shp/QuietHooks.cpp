#include "shp/QuietHooks.h"

namespace shp {

namespace {

void DiscardError(const char* /*message*/) {}

}  // namespace

SAHooks QuietShapelibHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = DiscardError;
    return hooks;
}

}  // namespace shp
