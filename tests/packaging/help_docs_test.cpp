// The manual pages and pelrinctl's bash completion against the programs' own --help: every command,
// option and argument the programs know is documented, and nothing documented is unknown to them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds the exit status of the shell command, or -1 when the pipe could not be opened or the
// command did not end by exiting; text is what the command printed.
struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command line, with standard error folded into the text when `withErrors`.
Output RunShell(const std::string& command, bool withErrors = false) {
  Output output;
  // popen runs the line through the shell, so the redirection appended here applies to the whole
  // command; without withErrors, standard error is dropped.
  FILE* pipe = ::popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.text.append(buffer.data(), read);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit code, so it is reported as -1.
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Wraps text in single quotes for the shell; each single quote inside closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Option names ("-h", "--simulate-log") among the words of `text`.
std::set<std::string> OptionNames(const std::string& text) {
  // A name counts only after the start of the text, a space, a comma, a bar, a bracket, a double
  // quote or a parenthesis, so a hyphen inside a word such as dry-run is not taken as an option;
  // [-h,--help] gives -h and --help, and group 2 is the name without its lead.
  static const std::regex name("(^|[\\s,|\\[\"(])(--?[A-Za-z][A-Za-z0-9-]*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2].str());
  }
  return names;
}

// What one --help page lists: options, subcommands and positional arguments (CLI11's and Qt's layout).
struct HelpPage {
  std::set<std::string> options;
  std::vector<std::string> subcommands;
  std::vector<std::string> positionals;
};

// A line that does not start with a space opens a section, and its heading is kept until the next
// one; entries are filed by whether that heading starts with Options, Subcommands or Positionals.
HelpPage ParseHelp(const std::string& text) {
  HelpPage page;
  std::string section;
  for (const std::string& line : Lines(text)) {
    if (!line.empty() && line[0] != ' ') {
      section = line;
      continue;
    }
    // An entry starts two spaces in; deeper lines continue a description.
    if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
    // The entry is cut at the first double space, which separates it from its description, so "
    // -h,--help  Print this" gives -h,--help; without a double space, the rest of the line is
    // taken.
    const std::string entry = line.substr(2, line.find("  ", 2) - 2);
    if (section.rfind("Options", 0) == 0) {
      for (const std::string& option : OptionNames(entry)) page.options.insert(option);
    } else if (section.rfind("Subcommands", 0) == 0) {
      // Only the first word names the subcommand or argument, and what follows it is dropped.
      page.subcommands.push_back(entry.substr(0, entry.find(' ')));
    } else if (section.rfind("Positionals", 0) == 0) {
      page.positionals.push_back(entry.substr(0, entry.find(' ')));
    }
  }
  return page;
}

// A manual page reduced to what the check needs: per section (".SH") and per command (".SS"), the
// options of its tagged paragraphs, and each command's heading as plain words.
struct ManPage {
  std::map<std::string, std::set<std::string>> options;  // "" = the OPTIONS section; else a command
  std::map<std::string, std::string> headings;            // command -> its heading line, as text
};

// Turns one roff line into plain words: font escapes go, a backslash-hyphen becomes a hyphen, a
// leading macro name such as .SS is removed with one space after it, and quotes become spaces.
std::string Unroff(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(^\.[A-Z]+ ?)"), "");
  text = std::regex_replace(text, std::regex("\""), " ");
  return text;
}

// The command a heading names: its leading words that are neither arguments nor options.
std::string CommandOf(const std::string& heading) {
  std::istringstream words(heading);
  std::string command;
  for (std::string word; words >> word;) {
    if (word[0] == '[' || word[0] == '-' || std::isupper(static_cast<unsigned char>(word[0]))) break;
    command += (command.empty() ? "" : " ") + word;
  }
  return command;
}

ManPage ParseMan(const std::string& source) {
  ManPage page;
  std::string section;
  std::string command;
  bool tagNext = false;
  for (const std::string& line : Lines(source)) {
    // A new section ends the current command; after that, tagged paragraphs are kept under the
    // empty key only when the section's name holds OPTIONS.
    if (line.rfind(".SH ", 0) == 0) {
      section = Unroff(line);
      command.clear();
      continue;
    }
    // .SS headings count as commands only inside a section whose name holds COMMANDS.
    if (line.rfind(".SS ", 0) == 0 && section.find("COMMANDS") != std::string::npos) {
      const std::string heading = Unroff(line);
      command = CommandOf(heading);
      page.headings[command] = heading;
      // Creates the command's option set even when it stays empty, so a command documented without
      // options compares equal to a help page without any, and at() finds it.
      page.options[command];
      continue;
    }
    // After .TP the next line is the tag, and its option names belong to the current command, or
    // to the OPTIONS section when there is no command.
    if (line == ".TP") {
      tagNext = true;
      continue;
    }
    if (tagNext) {
      tagNext = false;
      const bool described = section.find("OPTIONS") != std::string::npos || !command.empty();
      if (described) {
        for (const std::string& option : OptionNames(Unroff(line))) page.options[command].insert(option);
      }
    }
  }
  return page;
}

const std::set<std::string> kHelpOptions = {"-h", "--help"};

// Help options are dropped from both sides of a comparison, so a page need not list -h and --help
// for every command.
std::set<std::string> WithoutHelp(std::set<std::string> options) {
  for (const auto& help : kHelpOptions) options.erase(help);
  return options;
}

// The source of a program's page is program.1 in the folder the build passes as PELRIN_MAN_DIR.
fs::path ManSource(const std::string& program) { return fs::path(PELRIN_MAN_DIR) / (program + ".1"); }

// --- pelrinctl: every command, its options and arguments -----------------------------------

struct CommandHelp {
  std::string path;  // "" for the program itself, "profile export" for a subcommand
  HelpPage help;
};

// Runs program [path] --help and recurses into each subcommand it lists, depth first, so the
// result holds the program itself and then every command below it, each before its own
// subcommands; a failed help run is recorded, but the walk goes on.
std::vector<CommandHelp> WalkCommands(const std::string& program, const std::string& path = "") {
  const Output output = RunShell(Quote(program) + (path.empty() ? "" : " " + path) + " --help");
  EXPECT_EQ(output.status, 0) << path;
  std::vector<CommandHelp> commands{{path, ParseHelp(output.text)}};
  // Copied, because the pushes into commands below may move the vector and its front.
  const std::vector<std::string> subcommands = commands.front().help.subcommands;
  for (const std::string& sub : subcommands) {
    for (auto& nested : WalkCommands(program, path.empty() ? sub : path + " " + sub)) commands.push_back(nested);
  }
  return commands;
}

TEST(PelrinctlManual, DocumentsExactlyTheCommandsAndOptionsOfHelp) {
  const std::vector<CommandHelp> commands = WalkCommands(PELRINCTL);
  // A floor that catches a help layout ParseHelp no longer reads, which would otherwise leave both
  // sides nearly empty and let the test pass.
  ASSERT_GE(commands.size(), 10U) << "pelrinctl --help lists too few commands to be read right";
  const ManPage man = ParseMan(ReadFile(ManSource("pelrinctl")));

  std::set<std::string> helpCommands;
  for (const CommandHelp& command : commands) {
    SCOPED_TRACE("pelrinctl " + command.path);
    if (command.path.empty()) {
      // The program's own options must be exactly the manual's OPTIONS section, apart from the
      // help options.
      EXPECT_EQ(WithoutHelp(man.options.at("")), WithoutHelp(command.help.options));
      EXPECT_TRUE(command.help.options.contains("--version"));
      continue;
    }
    // A command with subcommands of its own ("profile") is documented through them; one that also runs by
    // itself ("macros" lists the library) has a heading of its own too.
    if (!command.help.subcommands.empty()) {
      // Such a command counts only when the manual gives it a heading, and then its options must
      // match.
      if (man.headings.contains(command.path)) {
        helpCommands.insert(command.path);
        EXPECT_EQ(man.options.at(command.path), WithoutHelp(command.help.options));
      }
      continue;
    }
    helpCommands.insert(command.path);
    // Asserted, because the at() calls below would throw without the heading.
    ASSERT_TRUE(man.headings.contains(command.path)) << "no .SS heading for it";
    EXPECT_EQ(man.options.at(command.path), WithoutHelp(command.help.options));
    for (const std::string& positional : command.help.positionals) {
      // Each positional argument name must appear in the heading text, as SLOT does in "profile
      // select SLOT".
      EXPECT_NE(man.headings.at(command.path).find(positional), std::string::npos) << positional;
    }
  }
  std::set<std::string> manCommands;
  for (const auto& [command, heading] : man.headings) manCommands.insert(command);
  // The check runs both ways: every leaf command needs a heading, checked above, and here no
  // heading may name a command that help does not list.
  EXPECT_EQ(manCommands, helpCommands);
}

TEST(PelrinctlManual, ManRendersEveryCommandWithoutWarnings) {
  const fs::path page = ManSource("pelrinctl");
  // man -l formats the local file, and col -b strips the overstrikes used for bold so the plain
  // text can be searched.
  const Output rendered = RunShell("MANWIDTH=100 man -l " + Quote(page.string()) + " | col -b");
  ASSERT_EQ(rendered.status, 0);
  const Output warnings = RunShell("MANWIDTH=100 man --warnings=w -l " + Quote(page.string()) + " 2>&1 >/dev/null");
  EXPECT_EQ(warnings.text, "");
  for (const char* command :
       {"profiles", "profile export SLOT FILE", "profile import SLOT FILE", "profile select SLOT", "apply", "list",
        "status", "reset", "watch", "EXIT STATUS", "$XDG_CONFIG_HOME/KorvexData20240419A/config/config.ini"}) {
    EXPECT_NE(rendered.text.find(command), std::string::npos) << command << "\n" << rendered.text;
  }
  // The compressed copy that is installed is the same page.
  const Output unpacked = RunShell("gzip -dc " + Quote(page.string() + ".gz"));
  EXPECT_EQ(unpacked.text, ReadFile(page));
}

// --- The Qt programs: their options -----------------------------------------------------------

void ExpectOptionsDocumented(const std::string& program, const std::string& page) {
  // The offscreen platform lets the Qt program print its help without a display.
  const Output help = RunShell("QT_QPA_PLATFORM=offscreen " + Quote(program) + " --help");
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> options = ParseHelp(help.text).options;
  ASSERT_GE(options.size(), 3U) << help.text;
  // Help options are not removed here, so the page must list exactly what help shows, -h and
  // --help included.
  EXPECT_EQ(ParseMan(ReadFile(ManSource(page))).options[""], options);
}

TEST(GalleryManual, DocumentsExactlyTheOptionsOfHelp) { ExpectOptionsDocumented(PELRIN_GALLERY, "pelrin-gallery"); }

TEST(WindowManual, DocumentsExactlyTheOptionsOfHelp) {
#ifdef PELRIN_WINDOW
  ExpectOptionsDocumented(PELRIN_WINDOW, "pelrin");
  const Output version = RunShell("QT_QPA_PLATFORM=offscreen " + Quote(PELRIN_WINDOW) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.text.find(PELRIN_VERSION), std::string::npos) << version.text;
  // Read before any display is needed; a wrong command line ends with its reason and status 1.
  for (const char* wrong : {" --no-such-option", " --press-every soon"}) {
    // Standard error is folded into the text, so the reason is found wherever the program printed
    // it.
    const Output refused = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(PELRIN_WINDOW) +
                                    wrong, true);
    EXPECT_EQ(refused.status, 1) << wrong << ": " << refused.text;
    EXPECT_NE(refused.text.find("pelrin: "), std::string::npos) << refused.text;
  }
#else
  GTEST_SKIP() << "the window program is not built";
#endif
}

TEST(ManPages, EveryPageRendersWithoutWarnings) {
  for (const std::string page : {"pelrin", "pelrinctl", "pelrin-gallery"}) {
    const Output warnings =
        RunShell("MANWIDTH=80 man --warnings=w -l " + Quote(ManSource(page).string()) + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.text, "") << page;
    // Each page must carry the project version inside the quoted string "pelrin VERSION".
    EXPECT_NE(ReadFile(ManSource(page)).find(std::string("\"pelrin ") + PELRIN_VERSION + "\""), std::string::npos)
        << page << " does not carry the version";
  }
}

// --- pelrinctl's completion -----------------------------------------------------------------

std::string Complete(const std::string& line) {
  // The words typed so far; a trailing space starts a new, empty word.
  std::string words = "pelrinctl";
  std::istringstream in(line);
  for (std::string word; in >> word;) words += " " + Quote(word);
  // A trailing space adds an empty word, so "profile " becomes pelrinctl 'profile' '' with
  // COMP_CWORD set to 2, which completes a new word.
  if (line.empty() || line.back() == ' ') words += " ''";
  // The script sources the completion file, sets the words and the cursor as bash does when
  // completing the last word, calls _pelrinctl and prints COMPREPLY joined by spaces.
  const std::string script = "source " + Quote(PELRINCTL_COMPLETION) + "; COMP_WORDS=(" + words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pelrinctl; echo \"${COMPREPLY[*]}\"";
  const Output output = RunShell("bash -c " + Quote(script), true);
  EXPECT_EQ(output.status, 0) << output.text;
  std::string text = output.text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(PelrinctlCompletion, OffersEveryCommandAndOptionOfHelp) {
  const std::string script = ReadFile(PELRINCTL_COMPLETION);
  for (const CommandHelp& command : WalkCommands(PELRINCTL)) {
    SCOPED_TRACE("pelrinctl " + command.path);
    // The last word of the path is what completion offers at that level; for a one-word path,
    // rfind gives npos, and npos + 1 is 0, so the whole path is used.
    const std::string last = command.path.substr(command.path.rfind(' ') + 1);
    if (!command.path.empty()) {
      // The name must stand between delimiters, so profile inside profiles does not count.
      EXPECT_TRUE(std::regex_search(script, std::regex("[\\s\"(]" + last + "[\\s\")|]"))) << last;
    }
    for (const std::string& option : command.help.options) {
      if (option.rfind("--", 0) != 0) continue;  // the long names are enough
      EXPECT_TRUE(std::regex_search(script, std::regex("[\\s\"]" + option + "[\\s\")|]"))) << option;
    }
  }
}

TEST(PelrinctlCompletion, CompletesCommandsOptionsAndValues) {
  struct Case {
    const char* typed;
    const char* offered;
  };
  // Each expected string lists the offers in the order the completion prints them.
  const Case cases[] = {
      {"pro", "profiles profile"},
      {"profile ", "export import select --help"},
      {"profile select ", "0 1 2 3 4"},
      {"--simulate ", "wired receiver both"},
      {"--simulate r", "receiver"},
      {"--simulate both wa", "watch"},
      {"watch --p", "--press-every"},
      {"reset --y", "--yes"},
      {"apply --slot ", "0 1 2 3 4"},
      {"apply --d", "--dry-run"},
      {"--vers", "--version"},
  };
  for (const Case& c : cases) EXPECT_EQ(Complete(c.typed), c.offered) << "pelrinctl " << c.typed;
}

TEST(Version, PelrinctlPrintsTheProjectVersion) {
  const Output version = RunShell(Quote(PELRINCTL) + " --version");
  EXPECT_EQ(version.status, 0);
  // The output is exactly the name, the version and one newline.
  EXPECT_EQ(version.text, std::string("pelrinctl ") + PELRIN_VERSION + "\n");
}

}  // namespace
