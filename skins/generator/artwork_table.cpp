// Reading the artwork table: whitespace-separated columns, '#' comment lines, '@colour' theme lines.
#include "skins/generator/artwork_table.h"

#include <set>
#include <sstream>

namespace pelrin::skins {

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
  throw ArtworkError("artwork table line " + std::to_string(line) + ": " + what);
}

// stoi's invalid_argument and out_of_range are both caught and reported as the same fault; then
// the whole word must be consumed, so "12px" (used 2 of 4) fails, and the value must lie in
// 1..4096.
int ParseSize(const std::string& word, int line) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used);
  } catch (const std::exception&) {
    Fail(line, "'" + word + "' is not a size");
  }
  if (used != word.size() || value <= 0 || value > 4096) Fail(line, "'" + word + "' is not a size");
  return value;
}

}  // namespace

std::string ArtworkEntry::Param(const std::string& key, const std::string& fallback) const {
  auto found = params.find(key);
  return found == params.end() ? fallback : found->second;
}

std::string ArtworkEntry::RequiredParam(const std::string& key) const {
  auto found = params.find(key);
  // The fault names the entry's own table line, kept in `line` for this.
  if (found == params.end()) Fail(line, path + " needs " + key + "=...");
  return found->second;
}

// Only a missing key gives `fallback`; a present but malformed value such as "3x" fails instead of
// falling back.
int ArtworkEntry::IntParam(const std::string& key, int fallback) const {
  auto found = params.find(key);
  if (found == params.end()) return fallback;
  try {
    std::size_t used = 0;
    int value = std::stoi(found->second, &used);
    if (used == found->second.size()) return value;
  } catch (const std::exception&) {
  }
  Fail(line, key + "=" + found->second + " is not a number");
}

// Unlike entry lookups, no table line is known here, so the message names only the colour.
QColor Theme::Colour(const std::string& name) const {
  auto found = colours.find(name);
  if (found == colours.end()) throw ArtworkError("theme colour '" + name + "' is not defined");
  return found->second;
}

ArtworkTable ParseArtworkTable(const std::string& text) {
  ArtworkTable table;
  std::set<std::string> paths;
  std::istringstream lines(text);
  std::string raw;
  int lineNumber = 0;
  // std::getline splits at line feeds only; a carriage return stays in `raw`, but the >> split
  // below treats it as whitespace, so no column keeps it.
  while (std::getline(lines, raw)) {
    ++lineNumber;
    std::istringstream words(raw);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    // A line is a comment only when its first word starts with '#'; columns[0] is never empty,
    // since >> yields only non-empty words.
    if (columns.empty() || columns[0][0] == '#') continue;  // blank or comment line
    // The build reads the output list from lines that start with the path; keep both views equal.
    if (raw[0] == ' ' || raw[0] == '\t') Fail(lineNumber, "entries start in the first column");

    if (columns[0] == "@colour") {
      if (columns.size() != 3) Fail(lineNumber, "expected '@colour name #RRGGBB'");
      QColor colour(QString::fromStdString(columns[2]));
      // The seven-character check refuses forms QColor would also accept, such as "#abc" or
      // "#AARRGGBB".
      if (!colour.isValid() || columns[2].size() != 7) Fail(lineNumber, "'" + columns[2] + "' is not #RRGGBB");
      // emplace leaves an existing colour in place and reports false, which turns a repeated name
      // into a fault.
      if (!table.theme.colours.emplace(columns[1], colour).second) Fail(lineNumber, "colour '" + columns[1] + "' defined twice");
      continue;
    }

    if (columns.size() < 4) Fail(lineNumber, "expected 'path width height kind [key=value ...]'");
    ArtworkEntry entry;
    entry.line = lineNumber;
    entry.path = columns[0];
    // rfind from position 0 matches only at the start, so this is a prefix test.
    const auto startsWith = [&entry](const char* folder) { return entry.path.rfind(folder, 0) == 0; };
    if (!startsWith("skins/") && !startsWith("res/") && !startsWith("icons/")) {
      Fail(lineNumber, "path must start with skins/, res/ or icons/");
    }
    // Any "..", even inside a name like "a..b", is refused.
    if (entry.path.find("..") != std::string::npos) Fail(lineNumber, "path must not leave its folder");
    // `paths` spans the whole table, so a repeat is caught however far apart the two lines are.
    if (!paths.insert(entry.path).second) Fail(lineNumber, entry.path + " listed twice");
    entry.width = ParseSize(columns[1], lineNumber);
    entry.height = ParseSize(columns[2], lineNumber);
    entry.kind = columns[3];
    for (std::size_t i = 4; i < columns.size(); ++i) {
      auto equals = columns[i].find('=');
      // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c"; an empty value
      // ("k=") is allowed, an empty key is not.
      if (equals == std::string::npos || equals == 0) Fail(lineNumber, "'" + columns[i] + "' is not key=value");
      if (!entry.params.emplace(columns[i].substr(0, equals), columns[i].substr(equals + 1)).second) {
        Fail(lineNumber, "parameter '" + columns[i].substr(0, equals) + "' given twice");
      }
    }
    // Entries keep the table's order, which is the order the images are drawn in.
    table.entries.push_back(std::move(entry));
  }
  return table;
}

}  // namespace pelrin::skins
