/*
 * Turns a JSON document of access rules into a map from class name to rule, which callers then
 * look up by class and by field. Load reads the file and hands the parsed document to Parse; Parse
 * walks the classes and passes their members to Reader, which checks them and fills the rule in
 * place. The first problem ends the parse: the message goes into the caller's error string and no
 * schema is returned, so a half-filled rule is never seen. DearestDiamondPrice stands apart and
 * supplies a number that can be passed in as a constant.
 */
#include "server/api/schema.h"

#include <fstream>

#include "server/store/sql_text.h"

namespace server {

namespace {

// Holds references to the constants and the error string, so it must not outlive either. Parse
// moves `where` along as it goes, so that a message names the class or field at hand, as in
// "Score.points: min above max".
struct Reader {
  const std::map<std::string, double>& constants;
  std::string* error;
  std::string where;

  // Returns false so that a check can report and leave in one statement. A later call overwrites
  // an earlier message, so the outermost caller's text is the one that remains.
  bool Fail(const std::string& message) {
    *error = where + ": " + message;
    return false;
  }

  // Takes a literal number or the name of a constant after a dollar sign. With dearestDiamondPrice
  // at 120, "$dearestDiamondPrice" gives 120; a string without the dollar sign fails even if a
  // constant has that name. On failure *out is left as it was.
  bool Number(const nlohmann::json& value, double* out) {
    if (value.is_number()) {
      *out = value.get<double>();
      return true;
    }
    if (value.is_string()) {
      std::string name = value.get<std::string>();
      if (!name.empty() && name[0] == '$') {
        auto found = constants.find(name.substr(1));
        if (found != constants.end()) {
          *out = found->second;
          return true;
        }
      }
      return Fail("unknown constant " + name);
    }
    return Fail("expected a number or a \"$constant\"");
  }

  // Both bounds are required and each may be a constant. Setting `present` before the checks does
  // no harm, because a failure here discards the whole schema.
  bool Range(const nlohmann::json& value, NumberRange* out) {
    if (!value.is_object()) return Fail("a range is an object with min and max");
    out->present = true;
    if (!value.contains("min") || !value.contains("max")) return Fail("a range needs min and max");
    if (!Number(value["min"], &out->min) || !Number(value["max"], &out->max)) return false;
    out->nonZero = value.value("nonZero", false);
    // Equal bounds pass and pin the value to a single number.
    if (out->min > out->max) return Fail("min above max");
    return true;
  }

  bool Type(const std::string& text, FieldType* out) {
    static const std::map<std::string, FieldType> names{{"string", FieldType::kString}, {"int", FieldType::kInt},
                                                        {"number", FieldType::kNumber}, {"bool", FieldType::kBool},
                                                        {"array", FieldType::kArray}, {"date", FieldType::kDate}};
    auto found = names.find(text);
    if (found == names.end()) return Fail("unknown type " + text);
    *out = found->second;
    return true;
  }

  // Members that are not given keep the defaults of FieldRule: a string that clients can neither
  // create nor set. Names other than the known ones and "comment" are refused, so a misspelled
  // member stops the load instead of being ignored.
  bool Field(const nlohmann::json& value, FieldRule* rule) {
    if (!value.is_object()) return Fail("a field rule is an object");
    for (const auto& [key, member] : value.items()) {
      if (key == "type") {
        if (!member.is_string() || !Type(member.get<std::string>(), &rule->type)) return Fail("bad type");
      } else if (key == "items") {
        if (!member.is_string() || !Type(member.get<std::string>(), &rule->itemType)) return Fail("bad items");
      } else if (key == "maxLength") {
        // The type test comes first because get<int>() throws on a string. Zero is refused, since
        // in the rule 0 means that no length was given.
        if (!member.is_number_integer() || member.get<int>() < 1) return Fail("maxLength is a positive integer");
        rule->maxLength = member.get<int>();
      } else if (key == "create") {
        // Comparing a JSON value of another type with "zero" is simply false, so a number or an
        // object ends in the error branch.
        if (member.is_boolean()) {
          rule->create = member.get<bool>() ? FieldRule::Create::kYes : FieldRule::Create::kNo;
        } else if (member == "zero") {
          rule->create = FieldRule::Create::kZero;
        } else {
          return Fail("create is true, false or \"zero\"");
        }
      } else if (key == "set") {
        if (member.is_boolean()) {
          rule->set = member.get<bool>() ? FieldRule::Set::kYes : FieldRule::Set::kNo;
        } else if (member == "unchanged") {
          rule->set = FieldRule::Set::kUnchanged;
        } else {
          return Fail("set is true, false or \"unchanged\"");
        }
      } else if (key == "value") {
        if (!Range(member, &rule->value)) return false;
      } else if (key == "increment") {
        if (!Range(member, &rule->increment)) return false;
      } else if (key == "append") {
        if (!member.is_object() || !member.contains("items") || !member["items"].is_number_integer()) {
          return Fail("append is {\"items\": n[, \"value\": range]}");
        }
        rule->appendItems = member["items"].get<int>();
        // Without "value" the itemValue range stays not present.
        if (member.contains("value") && !Range(member["value"], &rule->itemValue)) return false;
      } else if (key != "comment") {
        return Fail("unknown member " + key);
      }
    }
    // These checks need two members at once, so they wait for the end of the loop. nlohmann/json
    // visits object keys in sorted order by default, so "append" and "increment" are read before
    // "type" is known.
    if (rule->increment.present && rule->type != FieldType::kInt && rule->type != FieldType::kNumber) {
      return Fail("only numbers are incremented");
    }
    if (rule->appendItems > 0 && rule->type != FieldType::kArray) return Fail("only arrays are appended to");
    return true;
  }

  // The caller's table decides which words are legal and which number each one stands for, so one
  // function serves the create, read, update and delete settings.
  bool Access(const nlohmann::json& value, const std::map<std::string, int>& names, int* out) {
    if (!value.is_string() || !names.count(value.get<std::string>())) return Fail("bad access value");
    *out = names.at(value.get<std::string>());
    return true;
  }

  // The mere presence of a query object allows queries: {} sets `allowed` and leaves the field
  // lists empty and maxLimit at its default of 100.
  bool Query(const nlohmann::json& value, QueryRule* rule) {
    if (!value.is_object()) return Fail("query is an object");
    rule->allowed = true;
    static const std::map<std::string, CompareOp> ops{{"$eq", CompareOp::kEq}, {"$lt", CompareOp::kLt}, {"$gt", CompareOp::kGt}};
    for (const auto& [key, member] : value.items()) {
      if (key == "where") {
        for (const auto& [field, list] : member.items()) {
          // The entry is made even for an empty operator list, so Parse still checks that the
          // field is declared.
          auto& allowed = rule->where[field];
          for (const auto& op : list) {
            if (!op.is_string() || !ops.count(op.get<std::string>())) return Fail("bad operator in where of " + field);
            allowed.insert(ops.at(op.get<std::string>()));
          }
        }
      } else if (key == "required") {
        // A name that is not a string makes get() throw, which Parse turns into an error; the same
        // holds for "order".
        for (const auto& field : member) rule->required.push_back(field.get<std::string>());
      } else if (key == "order") {
        for (const auto& field : member) rule->order.insert(field.get<std::string>());
      } else if (key == "maxLimit") {
        if (!member.is_number_integer() || member.get<int>() < 1) return Fail("maxLimit is a positive integer");
        rule->maxLimit = member.get<int>();
      } else if (key != "comment") {
        return Fail("unknown query member " + key);
      }
    }
    return true;
  }
};

}  // namespace

// An exact name wins over patterns, and among patterns the first in file order wins. The pointer
// refers into this rule, so it lasts only as long as the rule does.
const FieldRule* ClassRule::Field(const std::string& name) const {
  auto found = fields.find(name);
  if (found != fields.end()) return &found->second;
  // Declared names passed this test in Parse; a name that could only match a pattern has to pass
  // it here.
  if (!IsSafeFieldName(name)) return nullptr;
  for (const auto& [pattern, rule] : patterns) {
    // The pattern must cover the whole name: "count[0-9]+" accepts "count12" but not "xcount12".
    if (std::regex_match(name, pattern)) return &rule;
  }
  return nullptr;
}

std::optional<Schema> Schema::Parse(const nlohmann::json& document, const std::map<std::string, double>& overrides,
                                    std::string* error) {
  // Missing members reached through at(), wrong JSON types and malformed regular expressions all
  // throw; the handler at the end turns them into an error message and an empty result.
  try {
    std::map<std::string, double> constants;
    if (document.contains("constants")) {
      for (const auto& [key, value] : document["constants"].items()) constants[key] = value.get<double>();
    }
    // Applied after the file's own constants so that they win; they may also add names the file
    // lacks.
    for (const auto& [key, value] : overrides) constants[key] = value;
    Reader reader{constants, error, ""};
    Schema schema;
    if (!document.contains("classes") || !document["classes"].is_array()) {
      *error = "the schema needs a \"classes\" array";
      return std::nullopt;
    }
    for (const auto& entry : document["classes"]) {
      ClassRule rule;
      std::vector<std::string> names = entry.at("names").get<std::vector<std::string>>();
      reader.where = names.empty() ? "class" : names.front();
      int value = 0;
      // The numbers are cast straight to Access, UpdateAccess and DeleteAccess, so they must match
      // the order of the enumerators: "vote" gives 3, which is UpdateAccess::kVote. Reordering an
      // enum without these tables would silently change who may do what.
      static const std::map<std::string, int> access{{"operator", 0}, {"client", 1}, {"owner", 2}};
      static const std::map<std::string, int> update{{"operator", 0}, {"client", 1}, {"owner", 2}, {"vote", 3}};
      static const std::map<std::string, int> remove{{"operator", 0}, {"found", 1}};
      // A setting that is left out keeps the default, kOperator, here and in the three blocks
      // below.
      if (entry.contains("create")) {
        if (!reader.Access(entry["create"], access, &value)) return std::nullopt;
        rule.create = static_cast<Access>(value);
      }
      if (entry.contains("read")) {
        if (!reader.Access(entry["read"], access, &value)) return std::nullopt;
        rule.read = static_cast<Access>(value);
      }
      if (entry.contains("update")) {
        if (!reader.Access(entry["update"], update, &value)) return std::nullopt;
        rule.update = static_cast<UpdateAccess>(value);
      }
      if (entry.contains("delete")) {
        if (!reader.Access(entry["delete"], remove, &value)) return std::nullopt;
        rule.remove = static_cast<DeleteAccess>(value);
      }
      if (entry.contains("vote")) {
        rule.vote.always = entry["vote"].value("always", std::vector<std::string>{});
        rule.vote.oneOf = entry["vote"].value("oneOf", std::vector<std::string>{});
      }
      // Without a query member `allowed` stays false.
      if (entry.contains("query") && !reader.Query(entry["query"], &rule.query)) return std::nullopt;
      if (entry.contains("fields")) {
        for (const auto& [name, field] : entry["fields"].items()) {
          // The comma expression records the message and then yields the empty result.
          if (!IsSafeFieldName(name)) return reader.Fail("bad field name " + name), std::nullopt;
          reader.where = names.front() + "." + name;
          // Indexing creates the default rule, which Field then fills in place.
          if (!reader.Field(field, &rule.fields[name])) return std::nullopt;
        }
      }
      if (entry.contains("patterns")) {
        for (const auto& pattern : entry["patterns"]) {
          reader.where = names.front() + " pattern";
          FieldRule field;
          // Works on a copy because the document is const and Field would refuse "pattern" as an
          // unknown member.
          nlohmann::json copy = pattern;
          std::string text = copy.at("pattern").get<std::string>();
          copy.erase("pattern");
          if (!reader.Field(copy, &field)) return std::nullopt;
          rule.patterns.emplace_back(std::regex(text), field);
        }
      }
      // Runs after fields and patterns are read, because rule.Field consults both. The three names
      // listed here may be queried without being declared.
      for (const auto& [field, ops] : rule.query.where) {
        if (field != "createdAt" && field != "updatedAt" && field != "objectId" && !rule.Field(field)) {
          return reader.Fail("query on undeclared field " + field), std::nullopt;
        }
      }
      // Each name gets its own full copy of the rule, differing only in `name`. If a later entry
      // repeats a class name, it replaces the earlier rule.
      for (const auto& name : names) {
        rule.name = name;
        schema.classes_[name] = rule;
      }
    }
    return schema;
  } catch (const std::exception& e) {
    *error = std::string("malformed schema: ") + e.what();
    return std::nullopt;
  }
}

std::optional<Schema> Schema::Load(const std::string& path, const std::map<std::string, double>& constants,
                                   std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  // The arguments ask for a discarded value instead of an exception on bad syntax, and for
  // comments in the file to be skipped.
  nlohmann::json document = nlohmann::json::parse(in, nullptr, false, true);
  if (document.is_discarded()) {
    *error = path + ": not valid JSON";
    return std::nullopt;
  }
  auto schema = Parse(document, constants, error);
  // Puts the path in front of the message that Parse left.
  if (!schema) *error = path + ": " + *error;
  return schema;
}

// Null for a class the schema does not declare; otherwise the rule remains owned by the schema.
const ClassRule* Schema::Class(const std::string& name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : &found->second;
}

// The names come out sorted, since they are the keys of a std::map.
std::vector<std::string> Schema::ClassNames() const {
  std::vector<std::string> names;
  for (const auto& [name, rule] : classes_) names.push_back(name);
  return names;
}

// Gives no value when the file can't be read or has no lineUp array, which differs from the 0 of a
// catalogue without diamond goods.
std::optional<double> DearestDiamondPrice(const std::string& shopPath, std::string* error) {
  std::ifstream in(shopPath);
  if (!in) {
    *error = "cannot read " + shopPath;
    return std::nullopt;
  }
  nlohmann::json shop = nlohmann::json::parse(in, nullptr, false);
  if (shop.is_discarded() || !shop.contains("lineUp") || !shop["lineUp"].is_array()) {
    *error = shopPath + ": no lineUp array";
    return std::nullopt;
  }
  double dearest = 0;
  for (const auto& item : shop["lineUp"]) {
    // Entries that don't fit are skipped. Diamond prices of 30 and 120 beside a price of 500 in
    // another currency give 120.
    if (item.is_object() && item.value("currency", "") == "DIAMOND" && item.contains("price") && item["price"].is_number()) {
      dearest = std::max(dearest, item["price"].get<double>());
    }
  }
  return dearest;
}

}  // namespace server
