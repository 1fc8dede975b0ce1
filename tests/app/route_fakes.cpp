/*
 * Swaps the converter's table of route functions for fakes that all pass through one recorder,
 * which notes the arguments, registry values and COM state at the moment of the call and returns
 * the result set by the test. Calls and results are kept for the whole process, so building
 * another guard empties them.
 */
#include "tests/app/route_fakes.h"

#include "app/registry_values.h"
#include "platform/com/com.h"

namespace apptest {
namespace {

std::vector<RouteCall> recorded_calls;
std::map<std::string, int> route_results;

int Record(const char* route, LPCWSTR source, LPCWSTR destination, FileTypeCode type) {
  RouteCall call;
  call.route = route;
  call.source = source ? source : u"";
  call.destination = destination ? destination : u"";
  call.type = type;
  call.dest_name = ReadProductString(HKEY_CURRENT_USER, kDestNameValue);
  call.folder = ReadProductString(HKEY_CURRENT_USER, kFolderValue);
  // S_FALSE means the thread was initialised already. The call counts even then, so it is undone
  // at once to leave the count unchanged.
  call.inside_com = CoInitialize(nullptr) == S_FALSE;
  CoUninitialize();
  recorded_calls.push_back(call);
  // Looking up a route with no result set inserts 0, which is the default.
  return route_results[route];
}

int Word(LPCWSTR source) { return Record("word", source, nullptr, kNoFileType); }
int Excel(LPCWSTR source) { return Record("excel", source, nullptr, kNoFileType); }
int PowerPoint(LPCWSTR source) { return Record("powerpoint", source, nullptr, kNoFileType); }
int Visio(LPCWSTR source) { return Record("visio", source, nullptr, kNoFileType); }
int Project(LPCWSTR source) { return Record("project", source, nullptr, kNoFileType); }
int Wps(LPCWSTR source) { return Record("wps", source, nullptr, kNoFileType); }
int Et(LPCWSTR source) { return Record("et", source, nullptr, kNoFileType); }
int Shell(LPCWSTR source) { return Record("shell", source, nullptr, kNoFileType); }
int Image(LPCWSTR source, LPCWSTR destination, FileTypeCode type) {
  return Record("image", source, destination, type);
}
int Pdf(LPCWSTR source, LPCWSTR destination) {
  return Record("pdf", source, destination, kPdfFile);
}

}  // namespace

FakeRoutes::FakeRoutes() : saved_(ConversionRoutes()) {
  // The order must follow the table's fields: most fakes share one signature, so a swapped pair
  // would still compile.
  ConversionRoutes() = {Word, Excel, PowerPoint, Visio, Project, Wps, Et, Shell, Image, Pdf};
  recorded_calls.clear();
  route_results.clear();
}

FakeRoutes::~FakeRoutes() { ConversionRoutes() = saved_; }

std::vector<RouteCall>& FakeRoutes::calls() { return recorded_calls; }
std::map<std::string, int>& FakeRoutes::results() { return route_results; }

}  // namespace apptest
