/*
 * Holds one process-wide DeviceContext, created on first use and deleted by DestroyDeviceContext.
 */
#include "core/model/DeviceContext.h"

#include "core/model/LazySingleton.h"

namespace {
LazySingleton<DeviceContext> g_context;
}  // namespace

DeviceContext& GetDeviceContext() { return g_context.Get(); }

void DestroyDeviceContext() { g_context.Destroy(); }
