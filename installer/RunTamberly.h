// The whole installer's run, from the first page to the end: the shipped program's entry calls
// it, and so does each test build's, with that build's stop before the payload starts.
#pragma once

#include "installer/Install.h"

// The program's exit code.
int RunTamberly(install::BeforePayloadStart beforePayloadStart);
