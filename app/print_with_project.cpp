// The Project route: the project planner, driven late-bound, opens the
// project read-only, prints it, closes it and quits without saving.
#include <array>

#include "app/application_object.h"
#include "app/automation_values.h"
#include "app/com_ptr.h"
#include "app/dispatch_call.h"
#include "app/office_results.h"
#include "app/project_members.h"
#include "app/route_results.h"
#include "app/routes.h"

namespace {

template <size_t Count>
std::array<VARIANT, Count> AllMissing() {
  std::array<VARIANT, Count> arguments;
  arguments.fill(MissingArgument());
  return arguments;
}

class ProjectPrint {
 public:
  explicit ProjectPrint(IDispatch* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

 private:
  // Calls a method whose answer tells whether it did its work.
  template <size_t Count>
  bool Succeeds(DISPID member, const std::array<VARIANT, Count>& arguments) {
    OwnedVariant answer;
    CallMethod(application_, member, arguments, &answer);
    return IsTrue(answer.value());
  }
  void Quit() {
    OwnedVariant answer;
    CallMethod(application_, kProjectQuit, std::array<VARIANT, 1>{LongArgument(kProjectDoNotSave)},
               &answer);
  }

  IDispatch* const application_;
};

int ProjectPrint::Run(LPCWSTR source) {
  OwnedVariant visible;
  GetProperty(application_, kProjectVisible, &visible);
  if (IsTrue(visible.value())) PutProperty(application_, kProjectVisible, FalseArgument());
  PutProperty(application_, kProjectDisplayAlerts, FalseArgument());

  // A project that did not open or print must not count as printed.
  OwnedVariant file;
  file.SetText(source);
  auto open = AllMissing<kProjectFileOpenArguments>();
  open[0] = file.value();
  open[1] = TrueArgument();   // read-only
  open[2] = FalseArgument();  // merge
  auto print = AllMissing<kProjectFilePrintArguments>();
  print.back() = FalseArgument();  // preview
  if (!Succeeds(kProjectFileOpen, open) || !Succeeds(kProjectFilePrint, print)) {
    Quit();
    return kProjectFailed;
  }

  PutProperty(application_, kProjectDisplayAlerts, FalseArgument());
  // The project has printed: how its close answers no longer matters.
  auto close = AllMissing<kProjectFileCloseArguments>();
  close[0] = LongArgument(kProjectDoNotSave);
  OwnedVariant closed;
  CallMethod(application_, kProjectFileClose, close, &closed);
  Quit();
  return kConversionSucceeded;
}

}  // namespace

int PrintWithProject(LPCWSTR source) {
  ComPtr<IDispatch> application;
  if (FAILED(CreateApplicationObject(u"MSProject.Application", IID_IDispatch,
                                     application.ReceiveAny()))) {
    return kProjectNotCreated;
  }
  ProjectPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    return kProjectFailed;
  }
}
