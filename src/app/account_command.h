// The account operations `keymaze account` runs, shared with `keymaze online`, which forwards.
#pragma once

#include <string>

namespace km {

bool ValidAccountName(const std::string& name);

struct AccountCommand {
    static int SignIn(const std::string& name);
    static int SignOut();
    static int Delete(bool yes);
};

} // namespace km
