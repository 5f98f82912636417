#pragma once
// The short name of a type as log lines show it: "SoundManager" for Zuno::SoundManager.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Zuno {

template <class T>
const std::string& TypeName() {
  static const std::string name = [] {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> full(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && full ? full.get() : typeid(T).name();
    if (auto angle = text.find('<'); angle != std::string::npos) text.resize(angle);
    if (auto colon = text.rfind("::"); colon != std::string::npos) text = text.substr(colon + 2);
    return text;
  }();
  return name;
}

}  // namespace Zuno
