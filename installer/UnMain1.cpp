#include "UnMain1.h"

std::string TargetDir;
