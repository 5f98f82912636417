// Access rules as data: for every class, who may create, read, change, delete and query its
// objects, and for every field its type and what a client may do with it. Loaded from a JSON file
// (server/schema/game.json); see server/README.md for the format.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server {

enum class FieldType { kString, kInt, kNumber, kBool, kArray, kDate };

struct NumberRange {
  bool present = false;
  double min = 0;
  double max = 0;
  bool nonZero = false;
};

struct FieldRule {
  FieldType type = FieldType::kString;
  FieldType itemType = FieldType::kInt;  // arrays
  int maxLength = 0;                     // strings; 0: the server's default cap
  enum class Create { kNo, kYes, kZero } create = Create::kNo;
  enum class Set { kNo, kYes, kUnchanged } set = Set::kNo;
  NumberRange value;        // allowed values a client may create or set
  NumberRange increment;    // present: a client may increment by an amount in [min, max]
  int appendItems = 0;      // > 0: a client may append up to this many items at once
  NumberRange itemValue;    // allowed appended items
};

enum class Access { kOperator, kClient, kOwner };
enum class UpdateAccess { kOperator, kClient, kOwner, kVote };
enum class DeleteAccess { kOperator, kFound };

struct QueryRule {
  bool allowed = false;
  std::map<std::string, std::set<CompareOp>> where;  // field -> operators a client may use
  std::vector<std::string> required;                  // fields that must be constrained by equality
  std::set<std::string> order;                        // allowed order keys, "-" marks descending
  int maxLimit = 100;
};

// The shape of one verdict: every field of `always` incremented, and at most one of `oneOf`.
struct VoteRule {
  std::vector<std::string> always;
  std::vector<std::string> oneOf;
};

struct ClassRule {
  std::string name;
  Access create = Access::kOperator;
  Access read = Access::kOperator;
  UpdateAccess update = UpdateAccess::kOperator;
  DeleteAccess remove = DeleteAccess::kOperator;
  QueryRule query;
  VoteRule vote;
  std::map<std::string, FieldRule> fields;
  std::vector<std::pair<std::regex, FieldRule>> patterns;

  // The rule of a declared field (by name or by pattern), or null.
  const FieldRule* Field(const std::string& name) const;
};

class Schema {
 public:
  // Parses the schema; `constants` override the file's own constants (e.g. the dearest price).
  static std::optional<Schema> Parse(const nlohmann::json& document, const std::map<std::string, double>& constants,
                                     std::string* error);
  static std::optional<Schema> Load(const std::string& path, const std::map<std::string, double>& constants,
                                    std::string* error);

  const ClassRule* Class(const std::string& name) const;
  std::vector<std::string> ClassNames() const;

 private:
  std::map<std::string, ClassRule> classes_;
};

// The highest price in diamonds of the shop catalogue file (0 when it has no diamond goods).
std::optional<double> DearestDiamondPrice(const std::string& shopPath, std::string* error);

}  // namespace server
