// Whole-structure text form of rule trees, so tests compare every field.
#pragma once

#include <string>

#include "recur/rule.h"

namespace recur_test {

// Every field of the rule and its tree, for example
// "kind=3 W(iv=1 dur=0 groups=[2:[],3:[]] nk=0 nested=-) end=''".
std::string Dump(const ERG_Rule &rule);

}  // namespace recur_test
