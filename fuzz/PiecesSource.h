// A text handed out in pieces of 1 to 40 bytes as the fuzzer's choices say, for the targets of the
// text's filters.
#pragma once

#include <algorithm>
#include <string>

#include "engine/Records.h"
#include "fuzz/FuzzInput.h"

struct PiecesSource : records::Source {
  std::string text;
  FuzzInput* choices;
  size_t at = 0;
  size_t Read(char* buffer, size_t size) override {
    size_t take = std::min<size_t>({size, text.size() - at, choices->Range(1, 40)});
    text.copy(buffer, take, at);
    at += take;
    return take;
  }
};
