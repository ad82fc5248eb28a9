#pragma once
// The few settings that differ in code between the single-species applications, looked up by the
// running application's identifier (compared exactly, case-sensitive). Unknown identifiers get the
// defaults: no name, land world, no special type, coin-only shop.

#include <string>
#include <string_view>

class ZevoProductUtil {
 public:
  ZevoProductUtil() = delete;
  static std::string GetMappingName();
  static int GetResourceType();         // 0 land, 1 sea, 2 amphibious
  static int GetSpecialResourceType();  // 1: the encyclopedia hides one entry
  static bool UseChangePlayer();        // the coin shop shows its gem layout

  struct Row {
    std::string_view identifier;
    std::string_view mapping_name;
    int resource_type;
    int special_resource_type;
    bool use_change_player;
  };
  // The row for an identifier, or the defaults row for one not in the table.
  static const Row& Lookup(std::string_view identifier);
};
