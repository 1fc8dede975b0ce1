// The partner's checker and toolbar installer, started from the source
// folder.
#include "install/setup/partner_programs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/install/install_fixture.h"

namespace {

class PartnerPrograms : public InstallTest {
 protected:
  // The command tail the last start of `program` had, from the transcript.
  static std::string StartedWith(uint64_t first, const std::string& program) {
    std::string found;
    for (const kq::TranscriptEvent& event : kq::ReadTranscript(first)) {
      if (event.event == "start" && event.image == program && !event.fields.empty()) {
        found = event.fields[0];
      }
    }
    return found;
  }
};

TEST_F(PartnerPrograms, InstallerParametersFollowTheFlags) {
  Prepare();
  struct Case {
    int search;
    int home_page;
    const char* parameters;
  };
  const Case cases[] = {
      {1, 1, "  /tbr /sa /hpr /verysilent toolbar=K-QT"},
      {0, 1, "  /tbr /hpr /verysilent toolbar=K-QT"},
      {1, 0, "  /tbr /sa /verysilent toolbar=K-QT"},
      {0, 0, "  /tbr /verysilent toolbar=K-QT"},
  };
  for (const Case& tried : cases) {
    kq_setup::TheSetupState().partner_search = tried.search;
    kq_setup::TheSetupState().partner_home_page = tried.home_page;
    const uint64_t first = kq::LastTranscriptSequence();
    EXPECT_EQ(kq_setup::RunPartnerInstaller(), 1);
    EXPECT_NE(StartedWith(first, "askToolbarInstaller-1.9.1.0.exe").find(tried.parameters),
              std::string::npos)
        << tried.parameters;
  }
}

TEST_F(PartnerPrograms, CheckerAnswersByItsExitCode) {
  Prepare();
  const std::string checker = Host(std::string(kMedia) + "\\AskInstallChecker-1.5.0.0.exe");
  WriteHostFile(checker + ".exit", "0\n");
  EXPECT_EQ(kq_setup::RunPartnerChecker(), 0);
  WriteHostFile(checker + ".exit", "7\n");
  EXPECT_EQ(kq_setup::RunPartnerChecker(), 1);
  std::filesystem::remove(checker);
  EXPECT_EQ(kq_setup::RunPartnerChecker(), 0) << "a checker that cannot start";
  std::filesystem::remove(Host(std::string(kMedia) + "\\askToolbarInstaller-1.9.1.0.exe"));
  EXPECT_EQ(kq_setup::RunPartnerInstaller(), 0);
}

}  // namespace
