/*
 * Reads two catalogues from JSON, the quests and the honorific titles, checking entries as they
 * are read. Both quest lists go through ReadQuestList and so obey the same rules, and entries keep
 * their file order because they are addressed by position.
 */
#include "game/catalogue/quest_database.h"

#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/parameters.h"

namespace {

void ReadQuestList(JsonObjectReader& r, const std::string& name, std::vector<QuestData>& out) {
  r.Objects(name, [&](JsonObjectReader& q, size_t) {
    QuestData quest;
    quest.messageId = q.String("messageId");
    if (quest.messageId.empty()) q.Fail("messageId", "needs a message key");
    quest.index = q.Int("index");
    quest.targets = q.IntArray("targets");
    quest.rewards = q.IntArray("rewards");
    if (quest.targets.empty()) q.Fail("targets", "needs at least one level");
    for (size_t i = 1; i < quest.targets.size(); ++i) {
      // Equal neighbours fail too: 10, 20, 20 is rejected at the third target.
      if (quest.targets[i] <= quest.targets[i - 1]) q.Fail("targets", "must rise strictly");
    }
    // targets and rewards are parallel lists: rewards[i] belongs to targets[i].
    if (quest.rewards.size() != quest.targets.size()) q.Fail("rewards", "needs one reward per target");
    out.push_back(std::move(quest));
  });
  // The limit holds for each list on its own, so daily and normal may have 12 quests each.
  if (out.size() > static_cast<size_t>(Parameters::MaxQuestKind)) {
    r.Fail(name, "at most " + std::to_string(Parameters::MaxQuestKind) + " quests");
  }
}

void ReadQuests(JsonObjectReader& r, QuestDatabase& db) {
  ReadQuestList(r, "daily", db.daily);
  ReadQuestList(r, "normal", db.normal);
}

void ReadTitles(JsonObjectReader& r, HonorificTitleDatabase& db) {
  r.Objects("titles", [&](JsonObjectReader& t, size_t) {
    Title title;
    title.name = t.String("name");
    title.isSuspend = t.Bool("isSuspend", false);
    // The word's position in this list becomes the OpenType value, so the order here must match
    // the enum.
    title.openType = static_cast<OpenType>(t.Enum("openType", {"level", "quest", "initial"}));
    db.titles.push_back(std::move(title));
  });
  if (db.titles.empty()) r.Fail("titles", "needs at least entry 0 (the grade name)");
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(QuestDatabase, ReadQuests)
SUSHI_DEFINE_JSON_LOADERS(HonorificTitleDatabase, ReadTitles)
