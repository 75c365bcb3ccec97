// What the lines of the game's configuration files may say: the keys each
// of the engine's readers takes, the nearest of them to a key it does not,
// and why a line it refuses is refused, with what it takes instead.
#pragma once

#include <string>
#include <vector>

namespace gamedata {

enum class ConfigFile { kGameIni, kMusic, kGraphicDef };

// The key of a "key = value" line, as the engine's readers see it (its first
// word); empty for a line without "=" or one that starts a comment.
std::string ConfigLineKey(const std::string& line);
// Whether the reader of that file reads (or knowingly skips) the key.
bool IsKnownConfigKey(ConfigFile file, const std::string& key);
// The known key of that file nearest to key (fewest letters changed).
std::string NearestConfigKey(ConfigFile file, const std::string& key);
// The name of names nearest to name (fewest letters changed); empty when
// there are none.
std::string NearestName(const std::string& name, const std::vector<std::string>& names);
// What is wrong with a line the reader refuses, and what it takes, e.g.
// "'charcter' is no number nor named value: type takes a number or one of
// background, bgfilter, ...".
std::string WhyConfigLineIsRefused(ConfigFile file, const std::string& line);

}  // namespace gamedata
