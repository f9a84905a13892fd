#pragma once

#include <string>

#include "core/model/DeviceContext.h"

// Where the program finds its settings, its default settings and its skin, for the portable layout
// (everything beside the executable) and the installed one (executable in bin/, skin and default
// settings under share/zorva-record/, the user's settings under $XDG_CONFIG_HOME). Pure path logic
// over the file system; window thread at start-up.

// The settings file's name, in the folder ChooseSettingsDirectory gives.
inline constexpr char kSettingsFileName[] = "Pelnix_Conifg.ini";
inline constexpr char kDefaultSkinFolder[] = "SkinConfig";

// The settings shipped with the program, read until the user's own settings file exists.
inline constexpr char kDefaultSettingsFileName[] = "Pelnix_Conifg.default.ini";

// The installed data folder relative to the program directory, ending with '/'.
std::string InstalledDataDirectory(const std::string& programDirectory);

// The folder of the settings file, ending with '/': the program directory when it is a writable
// portable folder (it holds the settings file or the default skin folder); otherwise
// $XDG_CONFIG_HOME/zorva-record/<editionName>/ ($HOME/.config when the variable is unset or not an
// absolute path). Nothing is created here.
std::string ChooseSettingsDirectory(const std::string& programDirectory, const std::string& editionName);

// The file to read when the settings directory holds no settings file yet: the program directory's
// own file (a read-only portable folder), else the shipped defaults beside the executable or under
// the installed data folder; empty when none exists.
std::string FindSettingsTemplate(const std::string& programDirectory);

// The skin folder as the loaders join it to the program directory: unchanged when it lies beside
// the executable or cannot be found anywhere, otherwise the relative path into the installed data
// folder ("../share/zorva-record/SkinConfig").
std::string ResolveSkinFolder(const std::string& programDirectory, const std::string& skinFolder);

// Creates the settings directory and, from the template, the settings file when it does not exist
// yet, so that a first write keeps the shipped defaults. Returns the settings file's path.
std::string PrepareSettingsFile(const DeviceContext& context);
