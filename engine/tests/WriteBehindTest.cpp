// Writing behind: every byte in its order, a failure on the writing thread thrown where the
// converting thread is, and the engine's records the same as when written at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Records.h"
#include "engine/WriteBehind.h"
#include "tests/support/Reference.h"
#include "tests/support/Strings.h"

namespace {

using handoff::WriteBehind;
using testsupport::StringSink;
using testsupport::StringSource;

// A sink underneath that fails at its given write, and is slow enough that the thread is still
// writing when the next batch comes.
class SlowSink : public records::Sink {
 public:
  explicit SlowSink(int failAt = -1) : failAt_(failAt) {}
  void Write(const char* data, size_t size) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (writes_++ == failAt_) throw records::FileError("the disk is full");
    this->data.append(data, size);
  }
  std::string data;

 private:
  int failAt_;
  int writes_ = 0;
};

TEST(WriteBehind, WritesEveryBatchAndEveryStraightWriteInOrder) {
  SlowSink under;
  std::string expected;
  {
    WriteBehind behind(under);
    EXPECT_TRUE(behind.Behind());
    // Batches taken in turns, as the engine does: each is left alone until kBatchesBehind more
    // Hands have returned.
    std::string batches[records::kBatchesBehind + 1];
    for (int i = 0; i < 40; ++i) {
      std::string& batch = batches[i % (records::kBatchesBehind + 1)];
      batch = std::string(1 + i * 37 % 500, static_cast<char>('a' + i % 26));
      expected += batch;
      behind.Hand(batch.data(), batch.size());
      if (i % 7 == 3) {
        const std::string straight(3, static_cast<char>('0' + i % 10));
        expected += straight;
        behind.Write(straight.data(), straight.size());
      }
    }
    behind.Hand(nullptr, 0);
    behind.Wait();
    EXPECT_EQ(under.data, expected);
  }
  EXPECT_EQ(under.data, expected);
}

// A sink underneath whose writes wait until it is opened.
class GatedSink : public records::Sink {
 public:
  void Write(const char* data, size_t size) override {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait(hold, [&] { return open_; });
    this->data.append(data, size);
  }
  void Open() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  std::string data;  // read once the writes are waited for

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(WriteBehind, HoldsUpTheConverterOnlyWhenItsBatchesAreAllUnwritten) {
  GatedSink under;
  WriteBehind behind(under);
  std::string expected;
  std::string batches[records::kBatchesBehind + 1];
  for (size_t i = 0; i < records::kBatchesBehind; ++i) {
    batches[i] = std::string(10, static_cast<char>('a' + i));
    expected += batches[i];
    behind.Hand(batches[i].data(), batches[i].size());  // returns though nothing is written
  }
  std::string& last = batches[records::kBatchesBehind];
  last = "last";
  expected += last;
  std::future<void> handed =
      std::async(std::launch::async, [&] { behind.Hand(last.data(), last.size()); });
  EXPECT_EQ(handed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  under.Open();
  handed.get();
  behind.Wait();
  EXPECT_EQ(under.data, expected);
}

TEST(WriteBehind, AFailedWriteIsThrownOnTheConvertingThreadFromThenOn) {
  SlowSink under(2);
  WriteBehind behind(under);
  const std::string batch(100, 'x');
  behind.Hand(batch.data(), batch.size());
  behind.Hand(batch.data(), batch.size());
  behind.Hand(batch.data(), batch.size());  // the one that fails
  EXPECT_THROW(behind.Wait(), records::FileError);
  EXPECT_THROW(behind.Hand(batch.data(), batch.size()), records::FileError);
  EXPECT_THROW(behind.Write(batch.data(), batch.size()), records::FileError);
  EXPECT_EQ(under.data, std::string(200, 'x'));
}

TEST(WriteBehind, TheEngineGetsTheSameRecordsAsWrittenAtOnce) {
  const std::string text = testsupport::MixedText(300000, 77);
  for (records::Layout layout : {records::Layout::kPadded, records::Layout::kWrapped}) {
    StringSink direct;
    StringSource in(text, 4096);
    records::Convert(in, text.size(), 26, direct, nullptr, 4096, layout);
    SlowSink under;
    {
      WriteBehind behind(under);
      StringSource again(text, 4096);
      records::Convert(again, text.size(), 26, behind, nullptr, 4096, layout);
    }
    EXPECT_EQ(under.data, direct.data);
    EXPECT_EQ(under.data, layout == records::Layout::kPadded ? testsupport::ReferenceRecords(text, 26)
                                                             : testsupport::ReferenceWrappedRecords(text, 26));
  }
}

}  // namespace
