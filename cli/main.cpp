// pelrinctl: inspect and change pelrin's profiles and the mouse from a terminal.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>
#include <string>

#include "cli/commands.h"
#include "pelrin/version.h"

int main(int argc, char** argv) {
  CLI::App app{"pelrinctl: configure the Korvex mouse from the command line"};
  // Usage errors end with one line on stderr, like every other failure.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "pelrinctl: " + std::string(error.what()) + " (see pelrinctl --help)\n";
  });
  app.set_version_flag("--version", std::string("pelrinctl ") + pelrin::kVersion);
  app.require_subcommand(1);
  pelrin::cli::GlobalOptions options;
  // Taken before or after the command name: subcommands pass options they do not know up to here.
  app.fallthrough();
  app.add_option("--simulate", options.simulate, "talk to the built-in simulated mouse: wired, receiver or both")
      ->check(CLI::IsMember({"wired", "receiver", "both"}));
  app.add_option("--simulate-log", options.simulateLog,
                 "append every feature report the simulated mouse receives to FILE, one hex line each");
  pelrin::cli::AddProfileCommands(app, options);
  pelrin::cli::AddDeviceCommands(app, options);
  pelrin::cli::AddLinkCommands(app, options);
  pelrin::cli::AddMacroCommands(app);
  try {
    CLI11_PARSE(app, argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "pelrinctl: out of memory\n";
    return 1;
  }
  return 0;
}
