/*
 * Checks the module manager as the meeting point for codecs, resource folders, security handler
 * creators, host callbacks and page modules. One test goes through the global instance, which
 * exists between Create and Destroy, while the others use local managers so that settings do not
 * leak between them. Callbacks and creators leave their traces in file-level variables, which the
 * tests then compare. Folder lookups are checked against a program path read independently from
 * the system.
 */
#include "pdf/core/module_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "codec/codec_module_manager.h"
#include "pdf/core/pdf_modules.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/resource_path.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/modules/module_file_name.h"
#include "tests/pdf/core/pdf_test_util.h"

namespace {

std::string ProgramFolderByHand() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length. A failure
  // returns -1 and gives an empty string.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string text(path, length > 0 ? length : 0);
  // Keeps the final slash, so "/a/b/test" gives "/a/b/". Without any slash, npos + 1 wraps to 0
  // and the result is empty.
  return text.substr(0, text.rfind('/') + 1);
}

TEST(ModuleManager, CreateGetDestroy) {
  EXPECT_EQ(ModuleManager::Get(), nullptr);
  // Must be harmless while no instance exists.
  ModuleManager::Destroy();  // nothing to destroy
  ModuleManager::Create();
  ModuleManager* modules = ModuleManager::Get();
  ASSERT_NE(modules, nullptr);
  EXPECT_EQ(modules->GetSyntaxBufferSize(), 512u);
  EXPECT_NE(modules->GetPageModule(), nullptr);  // the do-nothing defaults
  EXPECT_NE(modules->GetRenderModule(), nullptr);
  EXPECT_EQ(modules->GetMemoryManager(), GetMemoryManager());
  ModuleManager::Destroy();
  EXPECT_EQ(ModuleManager::Get(), nullptr);
}

TEST(ModuleManager, CodecModulesComeFromTheCodecManager) {
  // A local manager has no codec manager yet, so each codec getter has to answer null instead of
  // reaching through a missing pointer.
  ModuleManager modules;
  EXPECT_EQ(modules.GetFaxModule(), nullptr);
  EXPECT_EQ(modules.GetJpegModule(), nullptr);
  EXPECT_EQ(modules.GetIccModule(), nullptr);
  EXPECT_EQ(modules.GetFlateModule(), nullptr);

  CodecModuleManager* codecs = CodecModuleManager::Create();
  modules.SetCodecModuleManager(codecs);
  EXPECT_EQ(modules.GetFlateModule(), codecs->flate_module);
  EXPECT_NE(modules.GetFlateModule(), nullptr);
  EXPECT_EQ(modules.GetIccModule(), codecs->icc_module);
  EXPECT_NE(modules.GetIccModule(), nullptr);
  EXPECT_EQ(modules.GetFaxModule(), codecs->fax_module);
  // The manager merely borrows the codec manager: the test destroys it here, while modules is
  // still alive and is destroyed later.
  CodecModuleManager::Destroy(codecs);
}

TEST(ModuleManager, ResourcePathJoinsWithTheFoldersSeparator) {
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {
      {"C:\\Program Files\\Kovra\\", "C:\\Program Files\\Kovra\\kvdfcjk.bin"},
      {"C:\\Program Files\\Kovra", "C:\\Program Files\\Kovra\\kvdfcjk.bin"},
      {"/usr/share/kovra/", "/usr/share/kovra/kvdfcjk.bin"},
      {"/usr/share/kovra", "/usr/share/kovra/kvdfcjk.bin"},
      {"C:\\mixed/folder", "C:\\mixed/folder/kvdfcjk.bin"},
      {"data", "data\\kvdfcjk.bin"},
  };
  // A separator is added only if the folder does not end in one, and its kind follows the folder:
  // "C:\mixed/folder" gets a forward slash, while "data", which has none to follow, gets a
  // backslash. An empty package name sets the default folder.
  for (const Case& c : cases) {
    ModuleManager modules;
    modules.SetResourcePath("", c.folder);
    EXPECT_EQ(modules.ResourcePath("", "kvdfcjk.bin"), c.expected) << c.folder;
    EXPECT_EQ(JoinResourcePath(c.folder, "kvdfcjk.bin"), c.expected) << c.folder;
  }
  // An empty folder adds no separator, which would turn the name into a path from the root.
  EXPECT_EQ(JoinResourcePath("", "file.bin"), "file.bin");
}

TEST(ModuleManager, TheProgramPathComesFromTheModuleFileName) {
  char path[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  ASSERT_GT(length, 0u);
  // The position of the last slash plus one is the folder's length with its slash, so this
  // compares lengths, not text.
  EXPECT_EQ(std::string(path, length).rfind('/') + 1, ProgramFolderByHand().size());

  char short_buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  // A path that does not fit returns the buffer size, 5, and sets the error. The buffer then holds
  // the first 4 characters and a terminating null.
  EXPECT_EQ(GetModuleFileNameA(nullptr, short_buffer, sizeof(short_buffer)), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(short_buffer), std::string(path, 4));

  // The address of a local variable serves as a handle that matches no loaded module.
  int other_module = 0;
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&other_module), path, sizeof(path)), 0u);
}

TEST(ModuleManager, ResourcePathPrefersPackageThenDefaultThenProgramFolder) {
  ModuleManager modules;
  const std::string program_folder = ProgramFolderByHand();
  ASSERT_FALSE(program_folder.empty());
  EXPECT_EQ(ProgramFolder(), program_folder.c_str());
  // Nothing is set yet, so the lookup falls through to the program's own folder.
  EXPECT_EQ(modules.ResourcePath("Eastern Asian Language Support", "KVDFCJK.BIN"),
            (program_folder + "KVDFCJK.BIN").c_str());

  modules.SetResourcePath("", "/opt/default");
  EXPECT_EQ(modules.ResourcePath("Eastern Asian Language Support", "KVDFCJK.BIN"),
            "/opt/default/KVDFCJK.BIN");

  modules.SetResourcePath("Eastern Asian Language Support", "/opt/cjk/");
  // Setting a package's folder again replaces (and frees) the old copy.
  modules.SetResourcePath("Eastern Asian Language Support", "/opt/cjk2/");
  EXPECT_EQ(modules.ResourcePath("Eastern Asian Language Support", "KVDFCJK.BIN"),
            "/opt/cjk2/KVDFCJK.BIN");
  // A package without a folder of its own still gets the default one.
  EXPECT_EQ(modules.ResourcePath("Other", "x.bin"), "/opt/default/x.bin");
}

int g_creator_calls = 0;
void* g_creator_parameter = nullptr;

// Returns null as a failed lookup does, so the call count is what tells the two apart.
PdfSecurityHandler* CountingCreator(void* parameter) {
  ++g_creator_calls;
  g_creator_parameter = parameter;
  return nullptr;
}

TEST(ModuleManager, SecurityHandlerCreatorsAreFoundByFilterName) {
  ModuleManager modules;
  // The counter is global, so it is reset to keep the test independent of earlier calls.
  g_creator_calls = 0;
  EXPECT_EQ(modules.CreateSecurityHandler("Custom"), nullptr);
  EXPECT_EQ(g_creator_calls, 0);

  int parameter = 0;
  modules.RegisterSecurityHandler("Custom", CountingCreator, &parameter);
  modules.RegisterSecurityHandler("NoParameter", CountingCreator, nullptr);
  modules.CreateSecurityHandler("Custom");
  EXPECT_EQ(g_creator_calls, 1);
  EXPECT_EQ(g_creator_parameter, &parameter);
  // The previous call left a non-null parameter behind, so finding null afterwards proves that
  // this one was passed on.
  modules.CreateSecurityHandler("NoParameter");
  EXPECT_EQ(g_creator_calls, 2);
  EXPECT_EQ(g_creator_parameter, nullptr);
  // A name built from a registered filter must not match, so the stored parameter cannot be taken
  // for a creator; the count stays at 2.
  EXPECT_EQ(modules.CreateSecurityHandler("_param_Custom"), nullptr);
  EXPECT_EQ(g_creator_calls, 2);
}

// Global because the callbacks are lambdas without captures, which have nowhere else to leave
// their result.
std::string g_reported;

TEST(ModuleManager, CallbacksReachTheHost) {
  ModuleManager modules;
  // Without a callback the request answers 0; once one is installed, its return value is passed
  // through.
  EXPECT_EQ(modules.RequestResourcePackage("Eastern Asian Language Support"), 0);
  modules.ReportUnsupported(2, "Unsupported Blend Type");  // no callback: nothing happens

  modules.SetMissingPackageCallback([](const char* package) {
    g_reported = package;
    return 1;
  });
  modules.SetUnsupportedFeatureCallback([](int code, const char* text) {
    g_reported = std::to_string(code) + " " + text;
  });
  modules.SetMissingSecurityHandlerCallback([](const char* filter) { g_reported = filter; });

  EXPECT_EQ(modules.RequestResourcePackage("Eastern Asian Language Support"), 1);
  EXPECT_EQ(g_reported, "Eastern Asian Language Support");
  modules.ReportUnsupported(2, "Unsupported Blend Type");
  EXPECT_EQ(g_reported, "2 Unsupported Blend Type");
  modules.GetMissingSecurityHandlerCallback()("Custom");
  EXPECT_EQ(g_reported, "Custom");
}

int g_modules_deleted = 0;

class CountedPageModule : public PageModuleBase {
 public:
  // Counting in the destructor shows when the manager deletes a module it was given.
  ~CountedPageModule() override { ++g_modules_deleted; }
};

TEST(ModuleManager, InstallingAModuleDeletesTheOldOne) {
  g_modules_deleted = 0;
  {
    ModuleManager modules;
    modules.SetPageModule(new CountedPageModule());
    modules.SetPageModule(new CountedPageModule());
    // The second installation has deleted the first module. The manager's own end deletes the
    // second, which brings the count to 2, so the caller must not delete a module after handing it
    // over.
    EXPECT_EQ(g_modules_deleted, 1);
  }
  EXPECT_EQ(g_modules_deleted, 2);
}

}  // namespace
