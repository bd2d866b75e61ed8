// EPUB books: raw bytes, and books packed from the fuzzer's package and documents (the container
// fixed or not), so that the reader meets a spine, notes and protection at once. Whatever it reads
// obeys the paragraph rules (fuzz/BookChecks.h); whatever it refuses is a BookError.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Zip.h"
#include "fuzz/BookChecks.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Range(0, 3) == 0) {
    const std::string raw = in.Rest();
    zip::MemoryInput input(raw);
    ReadBook(input);
    return 0;
  }
  std::vector<zip::File> files = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       in.Range(0, 3) ? "<container><rootfiles><rootfile full-path=\"o/p.opf\"/></rootfiles></container>" : in.Text(200)},
      {"o/p.opf", "<package><metadata><title>" + in.Text(20) + "</title></metadata><manifest>"
                  "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                  "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                  "<spine><itemref idref=\"a\"/><itemref idref=\"b\" linear=\"" + in.Text(3) + "\"/></spine></package>"},
      {"o/a.xhtml", "<html xmlns:epub=\"e\"><body>" + in.Text(3000) + "</body></html>"},
      {"o/b.xhtml", "<html xmlns:epub=\"e\"><body><aside epub:type=\"footnote\" id=\"f\">" + in.Text(500) +
                    "</aside></body></html>"},
  };
  if (in.Range(0, 7) == 0)
    files.push_back({"META-INF/encryption.xml", "<encryption><CipherReference URI=\"" + in.Text(12) + "\"/></encryption>"});
  const std::string book = zip::Pack(files);
  zip::MemoryInput input(book);
  ReadBook(input);
  return 0;
}
