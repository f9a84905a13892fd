#pragma once

#include "core/model/Edition.h"

// Switches the edition for one test and restores the Chinese edition. Contexts and parameter
// blocks made inside the scope are sized for its edition.
struct EditionScope {
    explicit EditionScope(Edition edition) { SetEdition(edition); }
    ~EditionScope() { SetEdition(Edition::Chinese); }
    EditionScope(const EditionScope&) = delete;
    EditionScope& operator=(const EditionScope&) = delete;
};
