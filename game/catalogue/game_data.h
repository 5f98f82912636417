#pragma once
// Loads every data file of assets/data/ and installs each catalogue as its single instance.
#include <string>

#include "game/catalogue/data_reader.h"

// data_folder: the folder holding parameters.json, shots.json, messages.tsv, ... . Stops at the
// first malformed file (the error names file, line and field). The message catalogue is set up
// with the shared tag processor.
bool LoadGameData(const std::string& data_folder, DataError& error);
// "parameters_dev.json" when the build setting "PlaytestParameters" is on, else "parameters.json".
std::string ParametersFileName();
// The shipped data of this source tree.
std::string DefaultGameDataFolder();
