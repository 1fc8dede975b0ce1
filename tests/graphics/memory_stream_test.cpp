// The memory stream through its COM interface: reads, writes, seeks and
// descriptions with the codes callers see.
#include "graphics/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Holds the single reference that a new stream starts with and drops it at the end of the test,
// also when an ASSERT leaves early. The reference counts in these tests start from that 1.
struct StreamHolder {
  StreamHolder() : stream(MemoryStream::Create()->AsStream()) {}
  ~StreamHolder() { stream->lpVtbl->Release(stream); }
  IStream* stream;
};

// Seeks and hands back the position the stream reported. The value is preset to 0xDEAD, so a Seek
// that reports nothing can be told from one that reports 0.
HRESULT SeekTo(IStream* stream, int64_t offset, DWORD origin, uint64_t* position) {
  LARGE_INTEGER move;
  move.QuadPart = offset;
  ULARGE_INTEGER reached;
  reached.QuadPart = 0xDEAD;
  const HRESULT result = stream->lpVtbl->Seek(stream, move, origin, &reached);
  *position = reached.QuadPart;
  return result;
}

TEST(MemoryStream, ReadWriteSeekAndStatAnswerWithTheirCodes) {
  StreamHolder holder;
  IStream* stream = holder.stream;
  // Starts at 99 so that the write of 0 bytes has to store its count rather than leave the
  // variable alone.
  ULONG count = 99;
  EXPECT_EQ(stream->lpVtbl->Write(stream, "hello world", 0, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream->lpVtbl->Write(stream, "hello world", 11, &count), S_OK);
  EXPECT_EQ(count, 11u);
  // A null count pointer is allowed. The stream now holds 11 + 1 = 12 bytes, the size that the
  // steps below rely on.
  EXPECT_EQ(stream->lpVtbl->Write(stream, "!", 1, nullptr), S_OK);

  struct Step {
    const char* what;
    int64_t offset;
    DWORD origin;
    HRESULT result;
    uint64_t position;      // after the step
    std::string then_read;  // 5 bytes at most, read after a successful seek
  };
  // The steps share one stream, so their order matters. Reading "hello" leaves position 5, and 1
  // more gives 6; "world" leaves 11; the end less 1 is 11 again; reading 5 bytes from 2 leaves 7.
  // From there -8 would land at -1, and 13 lies past the size of 12, so both are refused.
  const Step steps[] = {
      {"writes do not move the position", 0, STREAM_SEEK_CUR, S_OK, 0, "hello"},
      {"from the current position", 1, STREAM_SEEK_CUR, S_OK, 6, "world"},
      {"from the end", -1, STREAM_SEEK_END, S_OK, 11, "!"},
      {"from the start", 2, STREAM_SEEK_SET, S_OK, 2, "llo w"},
      {"below 0", -8, STREAM_SEEK_CUR, STG_E_SEEKERROR, 7, ""},
      {"past the end", 13, STREAM_SEEK_SET, STG_E_SEEKERROR, 7, ""},
      {"no such origin", 0, 3, STG_E_INVALIDFUNCTION, 7, ""},
      {"the end itself", 0, STREAM_SEEK_END, S_OK, 12, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    uint64_t position = 0;
    EXPECT_EQ(SeekTo(stream, step.offset, step.origin, &position), step.result);
    if (step.result != S_OK) {
      EXPECT_EQ(position, 0xDEADu) << "no position reported";
      continue;
    }
    EXPECT_EQ(position, step.position);
    char buffer[5] = {};
    ULONG read = 0;
    const HRESULT result = stream->lpVtbl->Read(stream, buffer, sizeof buffer, &read);
    // A short read still succeeds: at position 11 only "!" is left, giving S_OK and a count of 1.
    // Only a read that finds no bytes at all answers kStreamEndOfData.
    EXPECT_EQ(result, step.then_read.empty() ? kStreamEndOfData : S_OK);
    EXPECT_EQ(std::string(buffer, read), step.then_read);
  }
  uint64_t position = 0;
  SeekTo(stream, 0, STREAM_SEEK_CUR, &position);
  EXPECT_EQ(position, 12u) << "a read at the end leaves the position";

  STATSTG description;
  // Filled with 0xAB so that the null name and zero type below must have been written by Stat.
  std::memset(&description, 0xAB, sizeof description);
  EXPECT_EQ(stream->lpVtbl->Stat(stream, &description, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(description.cbSize.QuadPart, 12u);
  EXPECT_EQ(description.pwcsName, nullptr);
  EXPECT_EQ(description.type, 0u);
  EXPECT_EQ(stream->lpVtbl->Stat(stream, nullptr, STATFLAG_DEFAULT), STG_E_INVALIDFUNCTION);

  ULARGE_INTEGER size;
  size.QuadPart = 1;
  EXPECT_EQ(stream->lpVtbl->SetSize(stream, size), E_NOTIMPL);
  EXPECT_EQ(stream->lpVtbl->Commit(stream, 0), E_NOTIMPL);
  EXPECT_EQ(stream->lpVtbl->Revert(stream), E_NOTIMPL);
  IStream* clone = nullptr;
  EXPECT_EQ(stream->lpVtbl->Clone(stream, &clone), E_NOTIMPL);
}

TEST(MemoryStream, AnswersItsThreeInterfacesAndCountsReferences) {
  StreamHolder holder;
  IStream* stream = holder.stream;
  for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
    void* object = nullptr;
    ASSERT_EQ(stream->lpVtbl->QueryInterface(stream, *iid, &object), S_OK);
    // The three interfaces share one object pointer, and each successful query adds a reference,
    // which the Release below takes back from 2 to 1.
    EXPECT_EQ(object, stream);
    EXPECT_EQ(stream->lpVtbl->Release(stream), 1u);
  }
  // Starts as a non-null pointer, so the null found after the refused query was stored by
  // QueryInterface.
  void* object = &holder;
  EXPECT_EQ(stream->lpVtbl->QueryInterface(stream, IID_IDispatch, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(stream->lpVtbl->AddRef(stream), 2u);
  EXPECT_EQ(stream->lpVtbl->Release(stream), 1u);
}

}  // namespace
