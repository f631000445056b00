// The reference for the scanner of model lines (ModelLineScanner), as merge read them before
// it scanned: each line parsed as a JSON tree, written back and compared with its text, then
// its tables walked. For the scanner's test and fuzz target only: it is slow, and it recurses
// on the depth of its input.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ModelLineScanner.h"

namespace tavrion::test_support {

using ReferenceJson = nlohmann::ordered_json;

inline std::string Dumped(const ReferenceJson& json) {
  return json.dump(-1, ' ', false, ReferenceJson::error_handler_t::replace);
}

inline bool Written(const std::string& text) {
  const ReferenceJson json = ReferenceJson::parse(text, nullptr, false);
  return !json.is_discarded() && Dumped(json) == text;
}

inline bool HasKeys(const ReferenceJson& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object() || object.size() != keys.size()) {
    return false;
  }
  auto it = object.begin();
  for (const std::string_view key : keys) {
    if (it.key() != key) {
      return false;
    }
    ++it;
  }
  return true;
}

inline bool IsFormulaList(const ReferenceJson& formulas) {
  return formulas.is_array() &&
         std::all_of(formulas.begin(), formulas.end(), [](const ReferenceJson& f) {
           return f.is_object() && f.contains("name") && f["name"].is_string() &&
                  f.contains("valid") && f["valid"].is_boolean();
         });
}

// A table's number of operands, -1 when it is no table of `values` values (at most 3).
inline int TableArity(const ReferenceJson& table, int values) {
  if (table.is_number_unsigned() && table.get<uint64_t>() < static_cast<uint64_t>(values)) {
    return 0;
  }
  if (!table.is_array() || table.size() != static_cast<size_t>(values)) {
    return -1;
  }
  const int inner = TableArity(table[0], values);
  if (inner < 0 || inner + 1 > 3) {
    return -1;
  }
  for (const ReferenceJson& entry : table) {
    if (TableArity(entry, values) != inner) {
      return -1;
    }
  }
  return inner + 1;
}

inline void AppendTable(const ReferenceJson& table, std::vector<uint8_t>& key) {
  if (!table.is_array()) {
    key.push_back(table.get<uint8_t>());
    return;
  }
  for (const ReferenceJson& entry : table) {
    AppendTable(entry, key);
  }
}

inline ModelLineFault ReferenceTables(const ReferenceJson& tables, int values,
                                      std::vector<uint8_t>& key) {
  constexpr std::array<std::string_view, 4> kJsonOrder = {"~", "->", "&", "v"};
  size_t at = 0;
  bool own = false;
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    while (at < kJsonOrder.size() && kJsonOrder[at] != it.key()) {
      ++at;
    }
    const bool standard = at < kJsonOrder.size();
    own = own || !standard;
    const int arity = values < 2 || values > 16 ? -1 : TableArity(it.value(), values);
    if ((standard && own) || arity < 0 || (standard && arity != (it.key() == "~" ? 1 : 2))) {
      return ModelLineFault::Tables;
    }
    at = standard ? at : 0;
  }
  key.clear();
  for (const std::string symbol : {"->", "~", "&", "v"}) {
    if (const auto it = tables.find(symbol); it != tables.end()) {
      AppendTable(*it, key);
    }
  }
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (std::find(kJsonOrder.begin(), kJsonOrder.end(), it.key()) == kJsonOrder.end()) {
      AppendTable(it.value(), key);
    }
  }
  return ModelLineFault::None;
}

// The reference: the line as a tree, written back.
inline ModelLineFault Reference(const std::string& text, uint64_t number, int& values,
                                std::vector<uint8_t>& key) {
  const ReferenceJson json = ReferenceJson::parse(text, nullptr, false);
  if (json.is_discarded() || !HasKeys(json, {"model", "connectives", "formulas"}) ||
      !json["connectives"].is_object() || json["connectives"].empty() ||
      !IsFormulaList(json["formulas"]) || Dumped(json) != text) {
    return ModelLineFault::Form;
  }
  if (!json["model"].is_number_unsigned() || json["model"].get<uint64_t>() != number) {
    return ModelLineFault::Number;
  }
  const ReferenceJson& tables = json["connectives"];
  if (values == 0) {
    const ReferenceJson& first = tables.begin().value();
    values = first.is_array() ? static_cast<int>(first.size()) : 0;
  }
  return ReferenceTables(tables, values, key);
}

}  // namespace tavrion::test_support
