// Reading ahead on a thread of its own (a pipe's or a device's text): every byte handed over in
// order, a failure after the bytes read before it, and a stop that no waiting reader holds up.
#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using handoff::ReadAhead;
using testsupport::ReadAll;

// Reads of uneven sizes (a pipe gives what its writer has put), then the end or a failure.
struct UnevenSource : records::Source {
  std::string data;
  size_t at = 0;
  size_t turn = 0;
  bool failAtEnd = false;
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  UnevenSource(std::string d, bool fail) : data(std::move(d)), failAtEnd(fail) {}
  size_t Read(char* buffer, size_t size) override {  // reads of 1, 8, 2, 9, 3, ... bytes
    ++*reads;
    size_t n = std::min({size, size_t{1} + (turn++ * 7) % 13, data.size() - at});
    if (n == 0 && failAtEnd) {
      *failed = true;
      throw records::FileError("Ошибка чтения файла \"т.txt\": Input/output error");
    }
    data.copy(buffer, n, at);
    at += n;
    return n;
  }
};

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 % 251);
  return s;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST(ReadAhead, HandsOverEveryByteInOrderByBlockOrByCopy) {
  const std::string text = Pattern(5000);
  for (size_t blockSize : {size_t{1}, size_t{5}, size_t{64}, size_t{1} << 20})
    for (size_t blocks : {size_t{0}, size_t{2}, size_t{3}}) {  // 0: no reader thread
      ReadAhead byBlock(std::make_unique<UnevenSource>(text, false), false, blockSize, blocks);
      std::string got;
      for (ReadAhead::Block b = byBlock.Next(); b.size != 0; b = byBlock.Next()) {
        EXPECT_LE(b.size, blockSize);
        got.append(b.data, b.size);
      }
      EXPECT_EQ(got, text) << "blocks of " << blockSize << " x" << blocks;
      EXPECT_EQ(byBlock.Count(), text.size());
      EXPECT_EQ(byBlock.Next().size, 0u) << "the end stays the end";

      ReadAhead byCopy(std::make_unique<UnevenSource>(text, false), true, blockSize, blocks);
      EXPECT_EQ(ReadAll(byCopy, 3), text) << "copied, blocks of " << blockSize << " x" << blocks;
    }
}

TEST(ReadAhead, AFailureOnTheReaderComesAfterTheBytesReadBeforeIt) {
  struct Case {
    size_t length, blockSize;
    bool failedFirst;  // the converting thread takes nothing until the reader has failed (the
                       // text takes fewer reads than the ring has blocks)
  } cases[] = {{9, 16, true}, {1, 16, true}, {0, 16, true}, {300, 4, false}, {300, 1000, false}};
  for (const Case& c : cases) {
    const std::string text = Pattern(c.length);
    auto source = std::make_unique<UnevenSource>(text, true);
    std::shared_ptr<std::atomic<bool>> failed = source->failed;
    ReadAhead in(std::move(source), false, c.blockSize, 3);
    if (c.failedFirst) {
      ASSERT_TRUE(WaitFor([&] { return failed->load(); }));
    }
    std::string got;
    try {
      for (ReadAhead::Block b = in.Next(); b.size != 0; b = in.Next()) got.append(b.data, b.size);
      ADD_FAILURE() << "the failure was taken for the end";
    } catch (const records::FileError& e) {
      EXPECT_STREQ(e.what(), "Ошибка чтения файла \"т.txt\": Input/output error");
    }
    EXPECT_EQ(got, text) << c.length << " bytes in blocks of " << c.blockSize;
    EXPECT_THROW(in.Next(), records::FileError) << "asked again, it fails again";

    auto copiedSource = std::make_unique<UnevenSource>(text, true);
    failed = copiedSource->failed;
    ReadAhead copied(std::move(copiedSource), true, c.blockSize, 3);
    if (c.failedFirst) {
      ASSERT_TRUE(WaitFor([&] { return failed->load(); }));
    }
    std::string part;
    char buffer[7];
    EXPECT_THROW(
        for (;;) {
          size_t n = copied.Read(buffer, sizeof buffer);
          if (n == 0) break;
          part.append(buffer, n);
        },
        records::FileError);
    EXPECT_EQ(part, text) << c.length << " bytes copied, blocks of " << c.blockSize;
  }
}

TEST(ReadAhead, ReadsNoFurtherThanItsBlocksAndStopsWhenDropped) {
  // A source that never ends: the reader fills the ring and waits for a block to come back.
  auto endless = std::make_unique<UnevenSource>(std::string(1 << 20, 'x'), false);
  std::shared_ptr<std::atomic<int>> reads = endless->reads;
  {
    ReadAhead in(std::move(endless), false, 16, 3);
    ASSERT_NE(in.Next().size, 0u);
    EXPECT_TRUE(WaitFor([&] { return *reads == 3; })) << *reads << " reads";
  }
  EXPECT_EQ(*reads, 3) << "the held block and two ahead, and no read after the stop";
}

TEST(ReadAhead, APipeThatKeepsItsReaderWaitingDoesNotHoldUpTheStop) {
  // A read that returns only when the test says so, as on a pipe whose writer has gone quiet.
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    bool waiting = false;
    bool sourceGone = false;
  };
  struct WaitingSource : records::Source {
    std::shared_ptr<Gate> gate;
    explicit WaitingSource(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
    ~WaitingSource() override {
      std::lock_guard<std::mutex> hold(gate->lock);
      gate->sourceGone = true;
    }
    size_t Read(char* buffer, size_t) override {
      std::unique_lock<std::mutex> hold(gate->lock);
      gate->waiting = true;
      gate->opened.wait(hold, [&] { return gate->open; });
      buffer[0] = 'z';
      return 1;
    }
  };
  auto gate = std::make_shared<Gate>();
  {
    ReadAhead in(std::make_unique<WaitingSource>(gate), true, 16, 2);
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> hold(gate->lock);
      return gate->waiting;
    }));
  }  // dropped while its read waits: this returns at once
  {
    std::lock_guard<std::mutex> hold(gate->lock);
    EXPECT_FALSE(gate->sourceGone) << "the waiting read still has its source";
    gate->open = true;
  }
  gate->opened.notify_all();
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(gate->lock);
    return gate->sourceGone;
  })) << "the reader ends once its read returns, and frees the source";
}

}  // namespace
