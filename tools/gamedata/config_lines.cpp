/*
 * Names the key of a config line, tells whether a kind of file knows it, suggests the nearest
 * known key and words the reason why a line was refused. The key lists drive the lookup and the
 * suggestion, while kForms supplies the text about what a key takes. WhyConfigLineIsRefused
 * expects a line that a reader has already turned down: it does not test whether the line is
 * valid, but gives the first reason that fits.
 */
#include "gamedata/config_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/definition_text.h"

namespace gamedata {

namespace {

// Keys each reader takes; a definition's ignored keywords are known too.
const char* const kGameIniKeys[] = {"title", "gametitle", "icon", "module"};
const char* const kMusicKeys[] = {"src",    "is_ogg", "ogg_intro_src", "ogg_loop_src", "ogg_outro_src",
                                  "lcount", "start",  "loop",          "end"};
const char* const kGraphicKeys[] = {"type",         "src",     "srclist", "thumb",       "name",         "anime",
                                    "child",        "blend",   "xpos",    "ypos",        "xcenter",      "ycenter",
                                    "scale",        "xdegree", "ydegree", "zdegree",     "rotate",       "layer",
                                    "xsize",        "ysize",   "color",   "loop",        "fillcolor",    "alpha",
                                    "show",         "chain",   "mapmode", "rgbcolor",    "functionpass", "funcpass",
                                    "filepos",      "clip",    "vertex",  "polygonmask", "raster",       "zoomcenter",
                                    "samplingmode", "label",   "comb",    "uvmap4",      "calcpointmode"};

std::vector<std::string> KeysOf(ConfigFile file) {
  switch (file) {
    case ConfigFile::kGameIni: return {std::begin(kGameIniKeys), std::end(kGameIniKeys)};
    case ConfigFile::kMusic: return {std::begin(kMusicKeys), std::end(kMusicKeys)};
    case ConfigFile::kGraphicDef: break;
  }
  return {std::begin(kGraphicKeys), std::end(kGraphicKeys)};
}

// Edit distance: the fewest single-character insertions, deletions and replacements that turn a
// into b. One row is enough, with row[j] holding the distance from the part of a read so far to
// the first j characters of b. For "sorc" and "src" the result is 1, the dropped "o".
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Kept before row[j] is overwritten, because the next column needs the former row's value as
      // its diagonal.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  // A blank line must leave here, since npos is no valid start for substr.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The kinds "type" takes by name: the constants ahead of the first blend
// mode ("l_none") in the engine's table.
std::string ObjectKinds() {
  std::string out;
  for (const DefConstant& c : g_DefConstants) {
    // The underscore alone ends the list, so the result depends on the table's order: a kind with
    // an underscore in its name would cut off itself and the kinds after it.
    if (std::strchr(c.name, '_')) break;
    out += (out.empty() ? "" : ", ") + std::string(c.name);
  }
  return out;
}

// Selects the wording of a refusal. Only kModule and kText have messages of their own; the other
// forms share the closing one about numbers and named values.
enum class Value { kText, kNumber, kNumbers, kList, kModule };

struct KeyForm {
  const char* key;
  Value value;
  const char* takes;
};
// A key without an entry is reported as taking "a number", so only keys that take something else
// need a row here. "type" has none either, as its text is put together from the engine's table.
// The entry for "src" serves music and graphic files alike.
constexpr KeyForm kForms[] = {
    {"title", Value::kText, "a title (title = \"My Game\")"},
    {"gametitle", Value::kText, "a title (gametitle = \"My Game\")"},
    {"icon", Value::kText, "a file name"},
    {"module", Value::kModule, "a slot number 0-31, \",\" and the module's file name (module = 5, \"GOOD.DLL\")"},
    {"src", Value::kText, "a file name"},
    {"srclist", Value::kText, "a list file's name"},
    {"thumb", Value::kText, "a file name"},
    {"name", Value::kText, "a name"},
    {"ogg_intro_src", Value::kText, "a file name"},
    {"ogg_loop_src", Value::kText, "a file name"},
    {"ogg_outro_src", Value::kText, "a file name"},
    {"anime", Value::kList, "a file name, then numbers after \",\""},
    {"child", Value::kList, "a graphic name, then numbers after \",\""},
    {"blend", Value::kList, "a file name, then numbers after \",\""},
    {"filepos", Value::kNumbers, "four numbers: x, y, width, height"},
    {"clip", Value::kNumbers, "four numbers: left, top, right, bottom"},
    {"vertex", Value::kNumbers, "twelve numbers: x, y and colour of each of four corners"},
    {"polygonmask", Value::kNumbers, "a mask mode, then x, y pairs"},
    {"scale", Value::kNumbers, "a number, or two: x, y"},
    {"raster", Value::kNumbers, "amplitude, frequency and speed"},
    {"zoomcenter", Value::kNumbers, "two numbers: x, y"},
};

}  // namespace

std::string ConfigLineKey(const std::string& line) {
  const std::string t = Trim(line);
  // Blank lines, lines starting with ";", "#" or "//", and lines without "=" have no key; the
  // empty result tells the caller so.
  if (t.empty() || t[0] == ';' || t[0] == '#' || t.rfind("//", 0) == 0 || t.find('=') == std::string::npos) return {};
  char token[64] = {};
  if (!ReadDefToken(token, sizeof token, t.c_str())) return {};
  std::string key = token;
  // A token written without spaces can run on past the key: "xpos=5" is cut at "=" to "xpos".
  const size_t eq = key.find('=');
  if (eq != std::string::npos) key.erase(eq);
  return key;
}

bool IsKnownConfigKey(ConfigFile file, const std::string& key) {
  const std::vector<std::string> keys = KeysOf(file);
  // The match is exact and minds case, so "Src" is not known even though "src" is.
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string NearestName(const std::string& name, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& k : names) {
    const size_t d = Distance(name, k);
    // The strict comparison keeps the earlier name on a tie, so the order of the list decides. An
    // empty list gives an empty string.
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

std::string NearestConfigKey(ConfigFile file, const std::string& key) { return NearestName(key, KeysOf(file)); }

std::string WhyConfigLineIsRefused(ConfigFile file, const std::string& line) {
  const std::string key = ConfigLineKey(line);
  const char* v = FindLineValue(line.c_str());
  std::string value = v ? Trim(std::string(v, FindLineEnd(v))) : std::string();
  const KeyForm* form = nullptr;
  for (const KeyForm& f : kForms) {
    if (key == f.key) form = &f;
  }
  std::string takes = form ? form->takes : "a number";
  // Only graphic definitions take a type by name, so the list of kinds is added for them alone.
  if (key == "type" && file == ConfigFile::kGraphicDef) takes = "a number or one of " + ObjectKinds();
  // Tested before the value is looked at, because v is null here and the module branch below
  // parses from it.
  if (!v) return "'" + key + "' has no value: it takes " + takes;
  // An odd number of quotes means that one is open, as in title = "My Game without its end. This
  // comes before the messages by form, since it can spoil the value of any key.
  if (std::count(value.begin(), value.end(), '"') % 2 != 0) {
    return "the value of '" + key + "' has a '\"' that is not closed: it takes " + takes;
  }
  if (form && form->value == Value::kModule) {
    int32_t n = 0;
    // With no leading number the slot is at fault. If the number parses, as in module = 5, the
    // line was refused for what should follow it, so the missing file name is reported.
    if (!ParseIntValue(v, &n)) return "'" + value + "' does not start with a slot number: module takes " + takes;
    return "the module's file name after \",\" is missing: module takes " + takes;
  }
  if (form && form->value == Value::kText) return "the value '" + value + "' is not read: '" + key + "' takes " + takes;
  return "'" + value + "' is no number nor named value: '" + key + "' takes " + takes;
}

}  // namespace gamedata
