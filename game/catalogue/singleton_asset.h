#pragma once
// A read-only data set loaded once and reached from everywhere as its single instance (`Entity()`).
// Loading installs the new value and logs "Databse:<type> ready".
#include <string>

#include "engine/core/log.h"

template <class T>
class SingletonAsset {
 public:
  static T& Entity() {
    static T instance;
    return instance;
  }
  static void Install(T value) {
    Entity() = std::move(value);
    engine::log::Info("Databse:" + std::string(T::kTypeName) + " ready");
  }
};
