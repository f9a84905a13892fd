#include "ui/app/FontWarmUp.h"

#include <dlfcn.h>

namespace {
// fontconfig's FcInit, from the library Qt's font database already loaded into the process (none
// when Qt uses another font back end): no build-time dependency on fontconfig's headers.
using FcInitFunction = int (*)();

FcInitFunction FindFcInit() {
    return reinterpret_cast<FcInitFunction>(::dlsym(RTLD_DEFAULT, "FcInit"));
}
}  // namespace

CFontWarmUp::CFontWarmUp() {
    // fontconfig initialises its default configuration once, safely from any thread; Qt's font
    // database later takes the same configuration.
    if (FcInitFunction init = FindFcInit()) thread_ = std::thread([init] { init(); });
}

CFontWarmUp::~CFontWarmUp() {
    Join();
}

void CFontWarmUp::Join() {
    if (thread_.joinable()) thread_.join();
}
