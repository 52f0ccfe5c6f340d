// The folders form layers: a file may include its own folder and the folders below it, never
// one above, and no two folders may include each other. The order is the one drawn in
// docs/architecture.md; this test reads every quoted #include of the source folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vellomar {
namespace {

// Bottom to top. The converters stand beside shell: on core and platform only.
const std::vector<std::string> kLayers = {"platform", "search",   "console",      "core",    "config",
                                          "output",   "publish",  "netmail",      "editing", "housekeeping",
                                          "imports",  "shell",    "apps"};
const std::set<std::string> kConvertersMayInclude = {"platform", "core", "converters"};

struct Include {
  std::string file;  // relative to the source folder
  int line;
  std::string from, to;  // folders
};

int rank_of(const std::string& folder) {
  const auto at = std::find(kLayers.begin(), kLayers.end(), folder);
  return at == kLayers.end() ? -1 : static_cast<int>(at - kLayers.begin());
}

// The folder of a quoted include ("core/context.h" -> "core"); empty for a plain name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<Include> includes_under(const std::filesystem::path& root) {
  std::vector<Include> found;
  std::vector<std::string> folders = kLayers;
  folders.push_back("converters");
  for (const std::string& folder : folders) {
    const std::filesystem::path dir = root / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cc") continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        const std::size_t hash = text.find_first_not_of(" \t");
        if (hash == std::string::npos || text.compare(hash, 8, "#include") != 0) continue;
        const std::size_t open = text.find('"', hash);
        if (open == std::string::npos) continue;  // <system> headers
        const std::size_t close = text.find('"', open + 1);
        const std::string target = text.substr(open + 1, close - open - 1);
        found.push_back({folder + "/" + entry.path().filename().string(), line, folder, folder_of(target)});
      }
    }
  }
  return found;
}

// Every broken rule, one line each: "<file>:<line>: <folder> includes <folder> above it".
std::vector<std::string> layer_violations(const std::vector<Include>& includes) {
  std::vector<std::string> problems;
  std::map<std::string, std::set<std::string>> uses;
  for (const Include& inc : includes) {
    if (inc.to.empty() || inc.to == inc.from) continue;
    uses[inc.from].insert(inc.to);
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
    if (inc.from == "converters") {
      if (!kConvertersMayInclude.count(inc.to)) problems.push_back(where + "converters may include only core and platform, not " + inc.to);
      continue;
    }
    const int from = rank_of(inc.from), to = rank_of(inc.to);
    if (to < 0) {
      problems.push_back(where + inc.from + " includes " + inc.to + ", which is no layer below it");
    } else if (to > from) {
      problems.push_back(where + inc.from + " includes " + inc.to + ", a layer above it");
    }
  }
  for (const auto& [from, targets] : uses) {
    for (const std::string& to : targets) {
      if (from < to && uses.count(to) && uses.at(to).count(from)) {
        problems.push_back(from + " and " + to + " include each other");
      }
    }
  }
  return problems;
}

TEST(IncludeLayers, NoFolderIncludesOneAboveItOrItsOwnIncluder) {
  const std::vector<Include> includes = includes_under(VELLOMAR_SOURCE_DIR);
  ASSERT_GT(includes.size(), 50u) << "the source folders were not found under " << VELLOMAR_SOURCE_DIR;
  std::string report;
  for (const std::string& p : layer_violations(includes)) report += p + "\n";
  EXPECT_EQ(report, "");
}

TEST(IncludeLayers, TheCheckNamesFileAndLineOfAnUpwardIncludeAndAMutualPair) {
  const std::vector<Include> planted = {
      {"console/prompts.cc", 7, "console", "core"},
      {"core/database.cc", 3, "core", "console"},
      {"converters/kestrel.cc", 4, "converters", "publish"},
      {"core/updates.cc", 9, "core", "platform"},
  };
  const std::vector<std::string> expected = {
      "console/prompts.cc:7: console includes core, a layer above it",
      "converters/kestrel.cc:4: converters may include only core and platform, not publish",
      "console and core include each other",
  };
  EXPECT_EQ(layer_violations(planted), expected);
}

}  // namespace
}  // namespace vellomar
