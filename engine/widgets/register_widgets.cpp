/*
 * Enters the widgets in the component registry under strings equal to their class names; renaming
 * a class does not change its string.
 */
#include "engine/widgets/register_widgets.h"

#include "engine/core/component_registry.h"
#include "engine/widgets/input_field.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/toggle_slider.h"

namespace engine {

void RegisterWidgetComponents() {
  RegisterComponent<InputField>("InputField");
  RegisterComponent<ScrollView>("ScrollView");
  RegisterComponent<Toggle>("Toggle");
  RegisterComponent<Slider>("Slider");
}

}  // namespace engine
