/*
 * Checks that an in-memory store returns what was set under each key, and that a getter gives the
 * caller's default when the key is missing or holds another kind.
 */
#include "engine/services/key_value_store.h"

#include <gtest/gtest.h>

TEST(MemoryKeyValueStore, ReadsBackEachKindAndFallsBackOnWrongKindOrMissingKey) {
  engine::MemoryKeyValueStore store;
  store.SetInt("count", 3);
  store.SetFloat("volume", 0.25f);
  store.SetString("name", "たまご");

  EXPECT_EQ(store.GetInt("count"), 3);
  EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.25f);
  EXPECT_EQ(store.GetString("name"), "たまご");

  EXPECT_EQ(store.GetInt("missing", 7), 7);
  EXPECT_EQ(store.GetInt("volume", -1), -1);  // a float read as an int
  EXPECT_EQ(store.GetString("count", "x"), "x");

  store.DeleteKey("count");
  EXPECT_FALSE(store.HasKey("count"));
  // Deleting one key leaves the others in place.
  EXPECT_TRUE(store.HasKey("name"));
}
