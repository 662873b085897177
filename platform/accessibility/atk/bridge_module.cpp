// The module's one entry point.
#include "platform/accessibility/atk/bridge_module.h"

using namespace pevrold::platform::accessibility::atk;

extern "C" __attribute__((visibility("default"))) const void* pevrold_atk_bridge_module() {
    // The table is static because the caller keeps only a pointer to it. Its entries are
    // positional and must follow BridgeModule's field order.
    static const BridgeModule module{
        kBridgeModuleVersion, StartBridge,         TheBridgeState, StopBridge,
        PrepareMainContext,   DispatchMainContext, OfferKey};
    return &module;
}
