// The name proposed for a converted text: the source's name with "_" before its last dot.
#pragma once

#include <string>

namespace cli {

// The source path with "_" inserted into its file-name part (everything after the last \, / or :)
// just before that part's last dot, or in front of it when it has no dot:
// text.txt -> text_.txt, a.b.txt -> a.b_.txt, name. -> name_., .txt -> _.txt, readme -> _readme.
// Dots in folder names play no part. The folder part stays, so the output lands beside the source.
std::string ProposedName(const std::string& source);

}  // namespace cli
