#include "install/setup/page_sequence.h"

#include "install/setup/page_ids.h"
#include "install/setup/partner_programs.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_pages.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {
namespace {

enum class Step {
  kWelcome,
  kLicence,
  kPartnerCheck,
  kPartnerConflict,
  kPartnerOffer,
  kType,
  kFolder,
  kSettings,
  kSummary,
  kProgress,
  kSuccess,
  kInterrupted,
  kEnd,
};

INT_PTR ShowPage(HINSTANCE instance, int dialog, DLGPROC procedure) {
  return DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog), nullptr, procedure, 0);
}

class Road {
 public:
  explicit Road(HINSTANCE instance) : instance_(instance) {}

  // The step after `step`.
  Step Next(Step step) {
    switch (step) {
      case Step::kWelcome:
        return Lead(Page(kWelcomePage, WelcomePageProc), {{kNextButton, Step::kLicence}});
      case Step::kLicence:
        return Lead(Page(kLicencePage, LicencePageProc), {{kAgreeButton, Step::kPartnerCheck}});
      case Step::kPartnerCheck:
        return RunPartnerChecker() ? Step::kPartnerConflict : Step::kPartnerOffer;
      case Step::kPartnerConflict:
        return Lead(Page(kPartnerConflictPage, PartnerConflictPageProc),
                    {{kRetryButton, Step::kPartnerCheck}, {kCancelButton, Step::kEnd}});
      case Step::kPartnerOffer:
        return Lead(Page(kPartnerOfferPage, PartnerOfferPageProc),
                    {{kNextButton, Step::kType}, {kBackButton, Step::kLicence}});
      case Step::kType:
        return Type();
      case Step::kFolder:
        return Lead(Page(kFolderPage, FolderPageProc),
                    {{kNextButton, Step::kSettings}, {kBackButton, Step::kType}});
      case Step::kSettings:
        custom_road_ = true;
        return Lead(Page(kSettingsPage, SettingsPageProc),
                    {{kNextButton, Step::kSummary}, {kBackButton, Step::kFolder}});
      case Step::kSummary:
        return Lead(Page(kSummaryPage, SummaryPageProc),
                    {{kInstallButton, Step::kProgress},
                     {kBackButton, custom_road_ ? Step::kSettings : Step::kType}});
      case Step::kProgress:
        return Lead(Page(kProgressPage, ProgressPageProc), {{1, Step::kSuccess}});
      case Step::kSuccess:
        Page(kSuccessPage, SuccessPageProc);
        return Step::kEnd;
      case Step::kInterrupted:
        Page(kInterruptedPage, InterruptedPageProc);
        return Step::kEnd;
      case Step::kEnd:
        break;
    }
    return Step::kEnd;
  }

 private:
  struct Turn {
    INT_PTR result;
    Step step;
  };

  INT_PTR Page(int dialog, DLGPROC procedure) { return ShowPage(instance_, dialog, procedure); }

  // Where `result` leads; the interrupted page for a result no turn names
  // (Cancel among them).
  static Step Lead(INT_PTR result, std::initializer_list<Turn> turns) {
    for (const Turn& turn : turns) {
      if (turn.result == result) return turn.step;
    }
    return Step::kInterrupted;
  }

  Step Type() {
    const INT_PTR result = Page(kInstallTypePage, TypePageProc);
    if (result == kDefaultButton) {
      SetupState& state = TheSetupState();
      state.all_users = 1;
      state.start_menu = 1;
      custom_road_ = false;
      return Step::kSummary;
    }
    return Lead(result, {{kCustomButton, Step::kFolder}, {kBackButton, Step::kPartnerOffer}});
  }

  HINSTANCE instance_;
  bool custom_road_ = false;
};

}  // namespace

void RunPageSequence(HINSTANCE instance) {
  Road road(instance);
  for (Step step = Step::kWelcome; step != Step::kEnd;) step = road.Next(step);
}

}  // namespace kq_setup
