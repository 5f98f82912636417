/*
 * Loads the catalogues and two list files, works out which message keys, pictures and sounds they
 * call for, and writes counts and gaps into an ordered JSON object. BuildContentReport drives it:
 * ReportData reads the data, CatalogueMessageKeys and CataloguePictures derive names from it, and
 * each name is then tested against the message table or the disk. UniqueList keeps repeated names
 * from being reported twice. The report is assigned only after all reading and checking has
 * succeeded, so a failed run leaves the caller's object as it was.
 */
#include "game/catalogue/content_report.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "game/catalogue/common_assets.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/quest_database.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/sushineta_database.h"
#include "game/catalogue/theme_database.h"

namespace fs = std::filesystem;

namespace {

// The catalogues the report looks at, read with their own loaders.
struct ReportData {
  ShotDatabase shots;
  ThemeDatabase themes;
  MessageDatabase messages;
  ShopDatabase shop;
  QuestDatabase quests;
  CommonAssets common;
  SushinetaDatabase sushineta;
  ShariDatabase shari;

  // The && chain stops at the first file that fails, so error describes that file and the
  // catalogues after it stay unread.
  bool Read(const std::string& data, DataError& error) {
    const std::string d = data + "/";
    return ShotDatabase::Read(d + "shots.json", shots, error) && ThemeDatabase::Read(d + "themes.tsv", themes, error) &&
           MessageDatabase::Read(d + "messages.tsv", messages, error) &&
           ShopDatabase::Read(d + "shop.json", shop, error) && QuestDatabase::Read(d + "quests.json", quests, error) &&
           CommonAssets::Read(d + "common_assets.json", common, error) &&
           SushinetaDatabase::Read(d + "sushineta.json", sushineta, error) &&
           ShariDatabase::Read(d + "shari.json", shari, error);
  }
};

// The lines of a list file without comments and empty lines; false when it cannot be read.
bool ReadList(const std::string& path, std::vector<std::string>& lines, DataError& error) {
  std::ifstream in(path);
  if (!in) {
    error = DataError{path, 0, "", "cannot read the list file"};
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    // A list saved with CRLF endings leaves '\r' at the end of each line. It goes first, so that a
    // blank CRLF line counts as empty and no key or sound name ends in '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a '#' in the first column makes a comment; a later one is part of the entry.
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return true;
}

// Keeps the first occurrence of every name, in order.
class UniqueList {
 public:
  void Add(const std::string& name) {
    // The set answers whether the name is new and the vector keeps the order, since a set alone
    // would sort the names.
    if (m_seen.insert(name).second) m_items.push_back(name);
  }
  const std::vector<std::string>& Items() const { return m_items; }

 private:
  std::set<std::string> m_seen;
  std::vector<std::string> m_items;
};

// Counts the .ogg files directly inside SE and BGM, without entering subfolders.
int CountSoundFiles(const std::string& audio) {
  int count = 0;
  for (const char* folder : {"SE", "BGM"}) {
    std::error_code ec;
    // A folder that cannot be opened sets ec, which ends the loop at once, so a missing SE or BGM
    // adds 0 instead of throwing.
    for (fs::directory_iterator it(audio + "/" + folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".ogg") ++count;
  }
  return count;
}

}  // namespace

std::vector<std::string> CatalogueMessageKeys(const ShotDatabase& shots, const ShopDatabase& shop,
                                              const QuestDatabase& quests) {
  UniqueList keys;
  for (const auto& g : shots.genreInfos) keys.Add("title_" + g.genreName);
  for (const auto& g : shots.genreInfos) {
    // Several genres may share a base name, and a base name may equal a genreName already added;
    // UniqueList drops the repeats.
    keys.Add("title_" + g.BaseGenreName());
    keys.Add("license_" + g.BaseGenreName());
  }
  for (const auto& costume : shop.costumeSprites)
    if (costume.name != "no_costume") keys.Add("title_" + costume.name);
  for (const auto& item : shop.lineUp) {
    const std::string& id = item.productNameId;
    const std::string sub = std::to_string(item.subIndex);
    switch (item.shopItem) {
      case SHOP_ITEM::STORAGE:
        // Storage goods have a title and an explanation for each subIndex: id "x" with subIndex 2
        // gives "x2" and "x_exp2".
        keys.Add(id + sub);
        keys.Add(id + "_exp" + sub);
        break;
      case SHOP_ITEM::COIN:
        // Coin goods have numbered titles but one explanation for all with the same id: "x" with
        // subIndex 1 and 2 gives "x1", "x_exp" and "x2".
        keys.Add(id + sub);
        keys.Add(id + "_exp");
        break;
      default:
        keys.Add(id);
        keys.Add(id + "_exp");
    }
  }
  for (const auto* list : {&quests.daily, &quests.normal})
    for (const auto& quest : *list) keys.Add(quest.messageId);
  return keys.Items();
}

std::vector<std::string> CataloguePictures(const CommonAssets& common, const SushinetaDatabase& sushineta,
                                           const ShariDatabase& shari, const ShopDatabase& shop,
                                           const ShotDatabase& shots) {
  UniqueList names;
  // Every name passes through this filter, because an empty field means no picture and would
  // otherwise be reported as a missing file.
  auto add = [&](const std::string& n) {
    if (!n.empty()) names.Add(n);
  };
  auto add_all = [&](const std::vector<std::string>& list) {
    for (const auto& n : list) add(n);
  };
  const CommonAssets& a = common;
  for (const auto* n : {&a.ogiriCushionOn, &a.ogiriCushionOff, &a.shachihoko, &a.textFrameSprite, &a.sushiReady,
                        &a.watchMovie, &a.resultBack, &a.waitBack, &a.disableBack, &a.answerBack,
                        &a.hetanaSushinetaSub})
    add(*n);
  for (const auto* list : {&a.currencySprites, &a.waitGauge, &a.plateSprites, &a.furoshikiSprites,
                           &a.winLoseSprites, &a.zabutonAnim})
    add_all(*list);
  for (const auto& chara : a.charaAnims)
    for (const auto& anim : chara.anims) add_all(anim.sprites);
  for (const auto& anim : a.treasureBoxAnims) add_all(anim.sprites);
  add_all(sushineta.sushineta);
  add(sushineta.badSushineta);
  add(sushineta.specialSushineta);
  add_all(shari.zuraSprites);
  const ShopDatabase& s = shop;
  for (const auto* n : {&s.vinegarSprite, &s.bokenetaSprite, &s.storageSprite, &s.specialSprite,
                        &s.shariLineSprite, &s.freeThemeTicketSprite, &s.freeBokenetaTicketSprite,
                        &s.rectangleButtonSprite})
    add(*n);
  for (const auto* list : {&s.coinSprites, &s.diamondSprites, &s.buttonSprites}) add_all(*list);
  // A shot's panel is sprite <shotName> of atlas SpriteAtlas/<genreName><atlasId>.
  for (const auto& g : shots.genreInfos)
    for (const auto& shot : g.shotInfos)
      add("SpriteAtlas/" + g.genreName + std::to_string(shot.atlasId) + "/" + shot.shotName);
  return names.Items();
}

bool SpriteFileExists(const std::string& art, const std::string& name) {
  // A name without a slash has no atlas part, so it counts as missing whatever files the art
  // folder holds.
  if (name.rfind('/') == std::string::npos) return false;
  const std::string base = art + "/" + name;
  return fs::exists(base + ".svg") || fs::exists(base + ".png");
}

bool BuildContentReport(const ContentReportSources& sources, nlohmann::ordered_json& report, DataError& error) {
  const std::string& assets = sources.assetsFolder;
  ReportData c;
  std::vector<std::string> required_keys, required_sounds;
  // The catalogues come first, then the two lists; the first failure fills error and ends the run.
  if (!c.Read(assets + "/data", error) || !ReadList(sources.requiredKeys, required_keys, error) ||
      !ReadList(sources.requiredSounds, required_sounds, error))
    return false;
  c.messages.Init(nullptr);

  int shot_count = 0, prime_count = 0;
  nlohmann::ordered_json catalogue = nlohmann::ordered_json::object();
  for (const auto& g : c.shots.genreInfos) {
    // The reference is used only until the next genre is added: ordered_json keeps its members in
    // a vector, which may move them when it grows.
    auto& names = catalogue[g.genreName] = nlohmann::ordered_json::array();
    for (const auto& shot : g.shotInfos) {
      names.push_back(shot.shotName);
      ++shot_count;
      if (shot.IsPrimeShot()) ++prime_count;
    }
  }
  // A set, so that a key with more than one entry in translateTexts is counted once.
  std::set<std::string> message_keys;
  for (const auto& t : c.messages.translateTexts) message_keys.insert(t.key);

  // One list takes both sources, the required keys first, so a key that is both listed and derived
  // from a catalogue appears once.
  UniqueList missing_keys;
  for (const auto& key : required_keys)
    if (!c.messages.HasKey(key)) missing_keys.Add(key);
  for (const auto& key : CatalogueMessageKeys(c.shots, c.shop, c.quests))
    if (!c.messages.HasKey(key)) missing_keys.Add(key);

  // A plain vector is enough here, because CataloguePictures already returns each name once.
  std::vector<std::string> missing_sprites;
  for (const auto& name : CataloguePictures(c.common, c.sushineta, c.shari, c.shop, c.shots))
    if (!SpriteFileExists(assets + "/art", name)) missing_sprites.push_back(name);

  UniqueList missing_sounds;
  for (const auto& line : required_sounds) {
    // The first space divides folder from name, so the name itself may contain spaces. "SE tap"
    // becomes "Audio/SE/tap" and is looked up as Audio/SE/tap.ogg under the assets folder.
    const auto space = line.find(' ');
    if (space == std::string::npos) {
      error = DataError{sources.requiredSounds, 0, "", "not \"<SE|BGM> <name>\": " + line};
      return false;
    }
    const std::string name = "Audio/" + line.substr(0, space) + "/" + line.substr(space + 1);
    if (!fs::exists(assets + "/" + name + ".ogg")) missing_sounds.Add(name);
  }

  // Members are written in the order promised in the header; ordered_json keeps insertion order,
  // so moving a line here changes the output.
  report = nlohmann::ordered_json::object();
  report["genres"] = c.shots.genreInfos.size();
  report["shots"] = shot_count;
  report["prime_shots"] = prime_count;
  report["themes"] = c.themes.themeList.size();
  report["message_keys"] = message_keys.size();
  report["sounds"] = CountSoundFiles(assets + "/Audio");
  report["catalogue"] = std::move(catalogue);
  report["missing_message_keys"] = missing_keys.Items();
  report["missing_sprites"] = missing_sprites;
  report["missing_sounds"] = missing_sounds.Items();
  return true;
}
