// Setup as a user runs it: the program from the media folder on a fresh
// machine under `kq-machine run`, answered by a script.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/install/install_fixture.h"

class SetupRunTest : public InstallTest {
 protected:
  static constexpr char kSetupLine[] = "\"C:\\Media\\setup.exe\"";

  // A fresh machine with `settings` and the media folder.
  void PrepareSetup(std::vector<std::string> settings = {}) {
    std::filesystem::remove_all(root());
    settings.push_back("sleep-scale=0.01");
    Prepare(settings);
  }

  // Makes the partner's program `name` exit with "STATUS [MILLISECONDS]".
  void PartnerExits(const std::string& name, const std::string& line) {
    WriteHostFile(Host(std::string(kMedia) + "\\" + name + ".exit"), line);
  }

  kqtest::ProcessResult RunSetup(const std::string& steps) {
    kqtest::ProcessOptions options;
    options.environment = {{"KQ_MACHINE_ROOT", root()}};
    options.input = steps;
    return kqtest::RunProgram(kqtest::BuiltProgram("kq-machine"),
                              {"run", "--timeout", kqtest::HangGuardSeconds(), kSetupLine},
                              options);
  }

  // The wizard's pages in the order they opened.
  std::vector<std::string> Pages() const {
    std::vector<std::string> pages;
    for (const std::string& window : Events("window")) {
      const std::string prefix = "#32770|Kovra Quillet Setup Wizard|";
      if (window.rfind(prefix, 0) == 0) pages.push_back(window.substr(prefix.size()));
    }
    return pages;
  }

  // The texts of the message boxes shown, in order.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& box : Events("msgbox")) {
      const size_t start = box.find('|') + 1;
      boxes.push_back(box.substr(start, box.find('|', start) - start));
    }
    return boxes;
  }

  // What the page `id` ended with, each time it ended.
  std::vector<std::string> Ended(const std::string& id) const {
    std::vector<std::string> results;
    const std::string prefix = "#32770|Kovra Quillet Setup Wizard|" + id + "|";
    for (const std::string& ended : Events("ended")) {
      if (ended.rfind(prefix, 0) == 0) results.push_back(ended.substr(prefix.size()));
    }
    return results;
  }

  // Steps that wait for `page` and then take `action`.
  static std::string On(int page, const std::string& action) {
    return "wait dialog " + std::to_string(page) + "\n" + action + "\n";
  }
};
