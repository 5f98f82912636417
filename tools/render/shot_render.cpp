/*
 * Draws a comic shot off screen by running the engine headless and cutting the view out of a
 * finished frame. The data files have to be loaded before a stage renders, because the view looks
 * its shot up in the catalogue. One stage can serve many requests: each Render adds a view to the
 * shared canvas, runs a frame, copies the pixels and takes the view away again.
 */
#include "tools/render/shot_render.h"

#include "engine/app/app.h"
#include "engine/core/resources.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "game/caption/shot_controller.h"
#include "game/caption/shot_sprite_manager.h"
#include "game/catalogue/common_assets.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace {

// T needs a static Load(path, DataError&). A missing file and a failed load both end as text in
// `error`, so callers handle one kind of failure.
template <class T>
bool LoadData(const char* name, std::string& error) {
  const auto path = engine::FindResource(name, ".json");
  if (!path) {
    error = std::string("data file not found: ") + name + ".json";
    return false;
  }
  DataError failure;
  if (!T::Load(path->string(), failure)) {
    error = failure.Text();
    return false;
  }
  return true;
}

}  // namespace

// The && chain stops at the first failure, so `error` describes that file and later ones are not
// tried.
bool LoadGameData(std::string& error) {
  return LoadData<ShotDatabase>("data/shots", error) && LoadData<Parameters>("data/parameters", error) &&
         LoadData<CommonAssets>("data/common_assets", error);
}

engine::PixelImage Crop(const engine::PixelImage& image, int x, int y, int w, int h) {
  x = std::clamp(x, 0, image.width);
  y = std::clamp(y, 0, image.height);
  // Limited by what is left to the right of the clamped x, so x must be settled first: in an image
  // 100 wide, x = 90 and w = 20 give w = 10.
  w = std::clamp(w, 0, image.width - x);
  h = std::clamp(h, 0, image.height - y);
  engine::PixelImage out(w, h);
  // Copied row by row because the two images differ in width; a pixel takes 4 bytes.
  for (int row = 0; row < h; ++row) std::memcpy(out.At(0, row), image.At(x, y + row), static_cast<size_t>(w) * 4);
  return out;
}

ShotStage::ShotStage() {
  engine::AppOptions options;
  options.headless = true;
  m_app = std::make_unique<engine::App>(options);
  m_ok = m_app->Init();
  // m_canvas stays null after a failed Init, which is why AddView tests m_ok before touching it.
  if (!m_ok) return;
  ShotController::RegisterComponents();
  engine::Scene* scene = m_app->Scenes().Create("shot_stage");
  m_canvas = scene->CreateRoot("Canvas");
  m_canvas->Rect().Stretch();
  m_canvas->AddComponent<engine::Canvas>();
  // A paper-coloured ground, as behind the panels in the game's screens.
  auto* ground = m_canvas->AddComponent<engine::Image>();
  ground->color = engine::Color(0.93f, 0.91f, 0.87f, 1);
}

ShotStage::~ShotStage() = default;

ShotController* ShotStage::AddView(float x, float y) {
  if (!m_ok) return nullptr;
  ShotController* view = ShotController::CreateView(*m_canvas);
  if (!view) return nullptr;
  view->GetNode().Rect().Anchor({0, 0}).Pivot({0, 0}).Position({x, y});
  return view;
}

const engine::PixelImage& ShotStage::DrawFrame() {
  m_app->RunFrames(1);
  return m_app->Headless()->Frame();
}

ShotRenderResult ShotStage::Render(const ShotRenderRequest& request) {
  ShotRenderResult result;
  ShotController* view = AddView(0, 0);
  if (!view) {
    result.error = m_ok ? "the shot view asset could not be built" : "no headless backend";
    return result;
  }
  if (!view->LoadShotData(request.genre, request.shot)) {
    result.error = "no shot " + request.genre + "/" + request.shot + " in the catalogue";
  } else {
    view->SetTextMode(request.mode);
    if (request.fontSize) view->SetFontSize(*request.fontSize);
    if (request.caption) view->ApplyText(*request.caption, request.show);
    const engine::Vec2 size = view->GetNode().Rect().Size();
    // Crop makes its own copy, so the result no longer depends on the backend's frame when the
    // cleanup below runs another one.
    result.image = Crop(DrawFrame(), 0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    result.speech = view->Speech();
    result.ok = true;
  }
  // Both outcomes come through here, so an unknown shot is cleaned up too. The atlas sweep stays
  // last, after the view has released its data and a frame has run with its node destroyed.
  view->ReleaseData();
  view->GetNode().Destroy();
  m_app->RunFrames(1);
  ShotSpriteManager::Instance().UnloadUnusedAtlases();
  return result;
}

}  // namespace tools
