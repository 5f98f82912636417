#pragma once
namespace engine {
// Registers InputField, ScrollView, Toggle and Slider with the component registry.
void RegisterWidgetComponents();
}  // namespace engine
