#include "ui/app/AppHooks.h"

// The single hook set, built on first use and shared by all callers.
AppHooks& GetAppHooks() {
    static AppHooks hooks;
    return hooks;
}
