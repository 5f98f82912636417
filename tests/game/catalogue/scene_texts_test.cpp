// "$$<key>" screen texts of a scene become catalogue texts; other texts stay as they are.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/scene_texts.h"

TEST(SceneTexts, MarkedTextsOfEveryNodeGetTheirCatalogueText) {
  MessageDatabase messages;
  messages.RegisterData({{"title_help", "ヘルプ", "Help"}, {"ok", "OK", "OK"}}, 2, 2);
  // These texts hold no placeholders, so no tag processor is needed.
  messages.Init(nullptr);

  engine::SceneManager scenes;
  engine::Scene* scene = scenes.Create("base");
  engine::Node* root = scene->CreateRoot("Root");
  engine::Node* hidden = root->CreateChild("Hidden");
  hidden->SetActive(false);
  // Deep is below an inactive node, so its text is replaced only if the walk enters inactive
  // branches too.
  engine::Node* deep = hidden->CreateChild("Deep");
  auto* marked = root->AddComponent<engine::Text>();
  marked->SetText("$$title_help");
  auto* inactive = deep->AddComponent<engine::Text>();
  inactive->SetText("$$ok");
  auto* single = root->CreateChild("Single")->AddComponent<engine::Text>();
  single->SetText("$ok");
  engine::Scene* other = scenes.Create("other");
  auto* elsewhere = other->CreateRoot("R")->AddComponent<engine::Text>();
  elsewhere->SetText("$$ok");

  // This call covers one scene, so the text in the other scene keeps its marker until the overload
  // for the scene manager runs. Texts already replaced no longer start with the marker, and a
  // second pass leaves them alone.
  ApplyAllUIText(messages, *scene);
  EXPECT_EQ(marked->GetText(), "ヘルプ");
  EXPECT_EQ(inactive->GetText(), "OK");
  EXPECT_EQ(single->GetText(), "$ok");
  EXPECT_EQ(elsewhere->GetText(), "$$ok");
  ApplyAllUIText(messages, scenes);
  EXPECT_EQ(elsewhere->GetText(), "OK");
}

TEST(SceneTexts, ThemeWordsAreColouredByKind) {
  // The entity is shared by the whole process, so both colours are set here and do not depend on
  // what another test has loaded.
  Parameters::Entity().freeThemeColor = engine::Color(1.0f, 0.5f, 0.0f, 1.0f);
  Parameters::Entity().defaultThemeColor = engine::Color::White();
  engine::SceneManager scenes;
  auto* text = scenes.Create("s")->CreateRoot("T")->AddComponent<engine::Text>();
  Parameters::SetThemeTextColor("フリー", *text);
  EXPECT_EQ(text->color, engine::Color(1.0f, 0.5f, 0.0f, 1.0f));
  // The same text is used again, so the default colour has to overwrite the one set for フリー.
  Parameters::SetThemeTextColor("月曜日", *text);
  EXPECT_EQ(text->color, engine::Color::White());
}
