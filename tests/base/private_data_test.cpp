/*
 * Checks that PrivateData releases every payload it is responsible for once and in insertion
 * order, both on ClearAll and on destruction. Payloads report their own release into the vector
 * behind g_freed, so one list of strings shows what was freed and when.
 */
#include "base/private_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

std::vector<std::string>* g_freed = nullptr;

void FreeNamed(void* data) {
  g_freed->push_back(static_cast<std::string*>(data)->c_str());
  delete static_cast<std::string*>(data);
}

class NamedObject : public PrivateDataObject {
 public:
  explicit NamedObject(std::string name) : name_(std::move(name)) {}
  ~NamedObject() override { g_freed->push_back(name_ + " destroyed"); }

 private:
  std::string name_;
};

// Fills the opened slot directly, which lets a test combine any callback with either value of the
// object flag. Passing GetSize() as the index appends, and the order checks rely on that.
void Attach(PrivateData& data, void* owner, void* payload, void (*free_data)(void*),
            bool is_object) {
  auto* entry = reinterpret_cast<PrivateDataEntry*>(data.InsertSpaceAt(data.GetSize(), 1));
  *entry = {owner, payload, free_data, is_object ? 1 : 0};
}

TEST(PrivateData, EveryEntryIsFreedOnceInOrder) {
  std::vector<std::string> freed;
  // Must be set before any payload is released, since the callback and the destructor both
  // dereference it.
  g_freed = &freed;
  kqtest::ContainerAllocationLog log;
  std::string untouched = "kept by its owner";
  {
    PrivateData data;
    int owner = 0;
    Attach(data, &owner, new std::string("first callback"), FreeNamed, false);
    Attach(data, &owner, new NamedObject("object"), FreeNamed, true);  // the flag wins
    Attach(data, &owner, nullptr, FreeNamed, false);  // no data: nothing to call
    Attach(data, &owner, &untouched, nullptr, false);  // no callback: left alone
    Attach(data, &owner, new std::string("last callback"), FreeNamed, false);

    data.ClearAll();
    EXPECT_EQ(freed, (std::vector<std::string>{"first callback", "object destroyed",
                                               "last callback"}));
    EXPECT_EQ(data.GetSize(), 0);

    Attach(data, &owner, new NamedObject("at destruction"), nullptr, true);
  }
  EXPECT_EQ(freed.back(), "at destruction destroyed");
  // ClearAll accounts for three reports and the destructor for the fourth.
  EXPECT_EQ(freed.size(), 4u);
  EXPECT_EQ(untouched, "kept by its owner");
  EXPECT_TRUE(log.live.empty());
  g_freed = nullptr;
}

}  // namespace
