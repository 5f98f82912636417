#pragma once
// A summary of the shipped content for people and scripts (`sushi --content-report`): counts of the
// catalogues, the catalogue of shots by genre, and every message key, picture and sound the game asks
// for that the assets lack.
#include <nlohmann/json.hpp>

#include <string>

#include "game/catalogue/data_reader.h"

struct ContentReportSources {
  std::string assetsFolder;    // holds data/, art/ and Audio/
  std::string requiredKeys;    // one message key a line ("#" comments, empty lines skipped)
  std::string requiredSounds;  // "<SE|BGM> <name>" a line
};

// Members in this order: genres, shots, prime_shots, themes, message_keys, sounds, catalogue,
// missing_message_keys, missing_sprites, missing_sounds. False (with the error filled) when a data
// file or a list file cannot be read.
bool BuildContentReport(const ContentReportSources& sources, nlohmann::ordered_json& report, DataError& error);
