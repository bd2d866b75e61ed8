// A second reader of books, written from the rules alone and apart from books/: the document
// parsed whole into a tree, the rules applied by recursion, the paragraphs and blank rows
// gathered in a list and only then put into lines. Slow and simple, for generated books that the
// streaming reader must read to the same bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace reference {

// An FB2 document in UTF-8 as the player's lines (UTF-8, CR LF ended, a blank row one space).
std::string Fb2Lines(const std::string& document);

// An EPUB's documents, given by path: the head's creators and title, the reading order (paths),
// and every document by path (notes are found in any of them).
struct EpubBook {
  std::vector<std::string> creators;
  std::string title;
  std::vector<std::string> spine;
  std::map<std::string, std::string> documents;
};
std::string EpubLines(const EpubBook& book);

}  // namespace reference
