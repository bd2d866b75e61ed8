// FB2 books, plain and zipped: raw bytes, and the fuzzer's bytes inside a book's frame (a body,
// with a notes body after it), so that the reader meets its elements at once. Whatever it reads
// obeys the paragraph rules (fuzz/BookChecks.h); whatever it refuses is a BookError.
#include <cstdint>
#include <string>

#include "archive/Zip.h"
#include "fuzz/BookChecks.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t how = in.Range(0, 3);
  std::string book;
  if (how == 0) {
    book = in.Rest();
  } else {
    const std::string body = in.Text(4000);
    const std::string notes = in.Text(1000);
    book = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><author><first-name>A</first-name></author><book-title>T</book-title>"
           "</title-info></description><body>" + body + "</body><body name=\"notes\"><section id=\"n1\">" + notes +
           "</section></body></FictionBook>";
  }
  if (how == 3) book = zip::Pack({{"b.fb2", book}});
  zip::MemoryInput input(book);
  ReadBook(input);
  return 0;
}
