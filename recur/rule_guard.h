// Releases a rule's tree when the scope that built or parsed it is left.
#pragma once

#include "recur/rule.h"

namespace recur {

class RuleGuard {
public:
    explicit RuleGuard(ERG_Rule *rule) : rule_(rule) {}
    ~RuleGuard() { ERG_FreeRule(rule_); }
    RuleGuard(const RuleGuard &) = delete;
    RuleGuard &operator=(const RuleGuard &) = delete;

private:
    ERG_Rule *rule_;
};

}  // namespace recur
